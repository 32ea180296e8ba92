// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models
import Lumarin

// The application menu's popup: the commands with their shortcuts, then Quit. Made on first use.
Menu {
    id: commandMenu

    required property AppMenuButton button
    required property MenuCommandModel commands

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
        model: commandMenu.commands
        delegate: CommandMenuItem {
            id: entry
            required property string title
            required property string shortcut
            required property int command
            required property int page
            text: entry.title
            hint: entry.shortcut
            onTriggered: commandMenu.button.run(entry.command, entry.page)
        }
        onObjectAdded: (index, item) => commandMenu.insertItem(index, item)
        onObjectRemoved: (index, item) => commandMenu.removeItem(item)
    }
}
