// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQml.Models
import QtQuick.Templates as T
import Lumarin

// The application menu: the command group with its Ctrl shortcuts, and Quit. The shortcuts work
// whether or not the menu is open; page commands go through the state's page, so history and the
// last page behave as for a sidebar click.
GlassNavigationButton {
    id: button

    required property LumarinState appState
    // Page commands are ignored while a sheet covers the page.
    property bool sheetOpen: false
    // Made on first use from its own file, so the window neither compiles nor makes it before its first frame.
    property T.Menu menu: null
    readonly property MenuCommandModel commands: MenuCommandModel {}

    function run(command: int, page: int) {
        if (command === MenuCommandModel.NetworkActivity)
            appState.showNetworkActivity = true
        else if (command === MenuCommandModel.Search)
            appState.showSearch = true
        else if (!sheetOpen)
            appState.page = page
    }

    objectName: "appMenuButton"
    symbol: "line.3.horizontal"
    T.ToolTip.text: "Menu"
    Accessible.name: "Menu"
    onClicked: {
        if (!menu) {
            menu = Qt.createComponent(Qt.resolvedUrl("AppMenu.qml")).createObject(button, {button: button, commands: button.commands})
        }
        menu.open()
    }

    Instantiator {
        model: button.commands
        delegate: Shortcut {
            id: entry
            required property string shortcut
            required property int command
            required property int page
            context: Qt.ApplicationShortcut
            sequence: entry.shortcut
            onActivated: button.run(entry.command, entry.page)
        }
    }
    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: Qt.quit() }
}
