// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin
import QtQuick.Templates as T

// A round glass button holding one symbol: the back and forward buttons. Built on the template, as it
// draws its own background and content.
T.Button {
    id: round

    property string symbol
    readonly property bool dark: VellPalette.dark

    implicitWidth: 35
    implicitHeight: 35
    scale: pressed ? 0.94 : 1
    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
    T.ToolTip.visible: hovered && T.ToolTip.text.length > 0
    Accessible.name: T.ToolTip.text // an icon-only button is named by its tooltip
    T.ToolTip.delay: 600
    hoverEnabled: true

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: round.symbol
            size: 14
            color: VellPalette.alpha(VellPalette.ink, round.enabled ? 0.95 : 0.35)
        }
    }
    background: Item {
        Rectangle {
            x: 0; y: 4; width: parent.width; height: parent.height; radius: width / 2
            color: Qt.rgba(0, 0, 0, round.dark ? 0.16 : 0.06)
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: round.dark ? Qt.rgba(0.16, 0.18, 0.28, 0.85) : Qt.rgba(1, 1, 1, 0.82)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, round.dark ? 0.3 : 0.96)
        }
        FocusRing { control: round }
    }
}
