// SPDX-License-Identifier: MIT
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
    property QtObject menu: null
    readonly property var commands: [
        { title: "Search Lumarin", sequence: "Ctrl+K", page: -1 },
        { title: "Discover", sequence: "Ctrl+1", page: VellPage.Home },
        { title: "Skills", sequence: "Ctrl+2", page: VellPage.Discover },
        { title: "Apps", sequence: "Ctrl+3", page: VellPage.Apps },
        { title: "My Library", sequence: "Ctrl+4", page: VellPage.Saved },
        { title: "Updates", sequence: "Ctrl+5", page: VellPage.Updates },
        { title: "Settings", sequence: "Ctrl+,", page: VellPage.Settings },
        { title: "Network activity", sequence: "Ctrl+Shift+N", page: -2 }
    ]

    function run(command) {
        if (command.page === -2)
            appState.showNetworkActivity = true
        else if (command.page < 0)
            appState.showSearch = true
        else if (!sheetOpen)
            appState.page = command.page
    }

    objectName: "appMenuButton"
    symbol: "line.3.horizontal"
    T.ToolTip.text: "Menu"
    Accessible.name: "Menu"
    onClicked: {
        if (!menu) {
            menu = Qt.createComponent(Qt.resolvedUrl("AppMenu.qml")).createObject(button, {button: button, commands: button.commands})
            menu.chosen.connect(button.run)
        }
        menu.open()
    }

    Instantiator {
        model: button.commands
        delegate: Shortcut {
            required property var modelData
            sequence: modelData.sequence
            context: Qt.ApplicationShortcut
            onActivated: button.run(modelData)
        }
    }
    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: Qt.quit() }
}
