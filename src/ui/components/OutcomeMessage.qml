// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import Lumarin

// How an operation ended, under its controls: a failure with a warning triangle in peach, or a
// success note with a check in aqua. Absent while there is nothing to say.
RowLayout {
    id: outcome

    property string text: ""
    property bool failure: false
    property int pixelSize: 12

    visible: text.length > 0
    Layout.fillWidth: true
    spacing: 8
    Icon {
        name: outcome.failure ? "exclamationmark.triangle" : "checkmark.circle"
        size: 14
        color: outcome.failure ? VellPalette.peach : VellPalette.aqua
        Layout.alignment: Qt.AlignTop
    }
    Text {
        textFormat: Text.PlainText
        text: outcome.text
        color: outcome.failure ? VellPalette.peach : VellPalette.aqua
        font.pixelSize: outcome.pixelSize
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
}
