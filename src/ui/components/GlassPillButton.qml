// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin
import QtQuick.Controls.Basic

// A capsule button: "heroPrimary", "heroSecondary" or "card".
Button {
    id: pill

    property string kind: "card" // "card", "prominent" (card-sized, filled), "heroPrimary", "heroSecondary"
    readonly property bool compact: kind === "card" || kind === "prominent"
    property string symbol: ""
    // Work in progress ("Installing…"): a spinner stands where the symbol was.
    property bool busy: false
    property color labelColor: kind === "prominent" ? VellPalette.lavenderText : VellPalette.ink
    property real fontSize: 10.5
    readonly property bool dark: VellPalette.dark

    leftPadding: compact ? 10 : 15
    rightPadding: leftPadding
    implicitHeight: compact ? 28 : 38
    scale: pressed ? 0.965 : 1
    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
    hoverEnabled: true
    ToolTip.visible: hovered && ToolTip.text.length > 0
    ToolTip.delay: 600

    contentItem: Row {
        spacing: 6
        opacity: pill.enabled ? 1 : 0.45
        Spinner {
            visible: pill.busy
            running: pill.busy
            implicitWidth: pill.fontSize + 6
            implicitHeight: pill.fontSize + 6
            anchors.verticalCenter: parent.verticalCenter
        }
        Icon {
            visible: pill.symbol.length > 0 && !pill.busy
            name: pill.symbol
            color: pill.labelColor
            size: pill.fontSize + 2
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: pill.text
            color: pill.labelColor
            font.pixelSize: pill.fontSize + 2
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: height / 2
        color: pill.kind === "prominent" ? VellPalette.lavender
             : pill.kind === "heroPrimary" ? Qt.rgba(1, 1, 1, 0.81)
             : pill.kind === "heroSecondary" ? Qt.rgba(1, 1, 1, 0.11)
             : Qt.rgba(1, 1, 1, pill.dark ? 0.14 : 0.67)
        border.width: 1
        border.color: pill.kind === "heroSecondary" ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(1, 1, 1, pill.dark ? 0.35 : 0.9)
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: pill.compact ? 3 : 6
            anchors.bottomMargin: -(pill.compact ? 3 : 6)
            radius: height / 2
            color: Qt.rgba(0, 0, 0, pill.kind === "heroSecondary" ? 0.12 : (pill.dark ? 0.12 : 0.06))
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            // A lavender wash shows on the pale fills, where a white one would not.
            color: !pill.hovered ? "transparent"
                 : pill.kind === "prominent" ? Qt.rgba(1, 1, 1, 0.16)
                 : VellPalette.alpha(VellPalette.lavender, pill.dark ? 0.24 : 0.12)
        }
        FocusRing { control: pill; controlRadius: pill.height / 2 }
    }
}
