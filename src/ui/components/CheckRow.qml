// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A check box in the house style: a rounded lavender box and a wrapping label.
CheckBox {
    id: box

    Layout.fillWidth: true
    leftPadding: 0
    indicator: Rectangle {
        x: box.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 18; implicitHeight: 18; radius: 5
        color: box.checked ? VellPalette.lavender : VellPalette.surface
        border.width: 1
        border.color: box.checked ? VellPalette.lavender : VellPalette.muted
        Icon { anchors.centerIn: parent; visible: box.checked; name: "checkmark"; size: 11; color: VellPalette.lavenderText } // dark on the pale dark-mode fill
        FocusRing { control: box; controlRadius: 5 }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        leftPadding: box.indicator.width + 9
        text: box.text; color: VellPalette.ink; font.pixelSize: 12; wrapMode: Text.WordWrap; verticalAlignment: Text.AlignVCenter
    }
}
