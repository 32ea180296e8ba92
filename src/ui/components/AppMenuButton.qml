import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models
import Lumarin

// The application menu: the command group with its Ctrl shortcuts, and Quit. The shortcuts work
// whether or not the menu is open; page commands go through the state's page, so history and the
// last page behave as for a sidebar click.
GlassNavigationButton {
    id: button

    required property LumarinState appState
    // Page commands are ignored while a sheet covers the page.
    property bool sheetOpen: false
    // Made on first use, so the window's first frame does not wait for it.
    property Menu menu: null
    readonly property var commands: [
        { title: "Search Lumarin", sequence: "Ctrl+K", page: -1 },
        { title: "Discover", sequence: "Ctrl+1", page: VellPage.Home },
        { title: "Skills", sequence: "Ctrl+2", page: VellPage.Discover },
        { title: "Apps", sequence: "Ctrl+3", page: VellPage.Apps },
        { title: "My Library", sequence: "Ctrl+4", page: VellPage.Saved },
        { title: "Settings", sequence: "Ctrl+,", page: VellPage.Settings }
    ]

    function run(command) {
        if (command.page < 0)
            appState.showSearch = true
        else if (!sheetOpen)
            appState.page = command.page
    }

    objectName: "appMenuButton"
    symbol: "line.3.horizontal"
    ToolTip.text: "Menu"
    Accessible.name: "Menu"
    onClicked: {
        if (!menu)
            menu = menuComponent.createObject(button)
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

    Component {
        id: menuComponent
        Menu {
            id: commandMenu
            objectName: "appMenu"
            x: button.width - width
            y: button.height + 6
            width: 236
            padding: 6
            background: Rectangle {
                radius: 12
                color: VellPalette.popupSurface
                border.width: 1
                border.color: VellPalette.line
            }

            MenuSeparator {}
            CommandMenuItem { text: "Quit Lumarin"; hint: "Ctrl+Q"; onTriggered: Qt.quit() }

            Instantiator {
                model: button.commands
                delegate: CommandMenuItem {
                    required property var modelData
                    text: modelData.title
                    hint: modelData.sequence
                    onTriggered: button.run(modelData)
                }
                onObjectAdded: (index, item) => commandMenu.insertItem(index, item)
                onObjectRemoved: (index, item) => commandMenu.removeItem(item)
            }
        }
    }
}
