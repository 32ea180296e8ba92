// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Window
import Qt.labs.platform as Platform
import Lumarin

// The status-area icon and the small panel it opens. Where the desktop offers no tray, the icon is
// simply not shown and the application behaves as a window alone.
Item {
    id: tray

    required property LumarinState appState
    readonly property bool available: icon.available
    // Asks for the main window to come forward on the page just set.
    signal openRequested()

    function toggle(anchor) {
        if (panelWindow.visible) {
            panelWindow.hide()
            return
        }
        const screen = Qt.application.screens[0] // qmllint disable type
        const left = screen.virtualX, top = screen.virtualY
        let x = anchor.width > 0 ? anchor.x + anchor.width / 2 - panelWindow.width / 2
                                 : left + screen.width - panelWindow.width - 12
        let y = anchor.height <= 0 ? top + 36
              : anchor.y > top + screen.height / 2 ? anchor.y - panelWindow.height - 6
              : anchor.y + anchor.height + 6
        panelWindow.x = Math.max(left + 6, Math.min(x, left + screen.width - panelWindow.width - 6))
        panelWindow.y = Math.max(top + 6, y)
        panelWindow.show()
        panelWindow.raise()
        panelWindow.requestActivate()
    }

    Platform.SystemTrayIcon {
        id: icon
        visible: available
        tooltip: "Lumarin"
        // The installed symbolic icon, by name, so the panel draws it in its own text colour whatever
        // its light or dark look; run from a build tree, the symbol in the desktop's text colour.
        icon.name: "com.lumarin.Lumarin-symbolic"
        icon.source: "image://symbol/square.stack.3d.up.fill?" + VellPalette.ink
        onActivated: (reason) => {
            if (reason !== Platform.SystemTrayIcon.Context)
                tray.toggle(geometry)
        }
        menu: Platform.Menu {
            Platform.MenuItem { text: "Open Lumarin"; onTriggered: menuContent.open(VellPage.Home) }
            Platform.MenuItem { text: "Quit Lumarin"; onTriggered: Qt.quit() }
        }
    }

    Window {
        id: panelWindow
        flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
        width: menuContent.implicitWidth
        height: menuContent.implicitHeight
        color: menuContent.color
        onActiveChanged: if (!active) hide()

        LumarinMenu {
            id: menuContent
            objectName: "trayMenu"
            anchors.fill: parent
            appState: tray.appState
            onOpenRequested: {
                panelWindow.hide()
                tray.openRequested()
            }
        }
    }
}
