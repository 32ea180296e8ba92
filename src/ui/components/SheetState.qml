// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A sheet's whole body while there is nothing else to show, centred: either working (a busy
// indicator over what is being done) or a dead end (a shield, what went wrong, and a hint).
ColumnLayout {
    id: placeholder

    property bool working: false
    property string headline: ""
    property string detail: ""

    Layout.fillWidth: true
    Layout.fillHeight: true
    spacing: working ? 12 : 10
    Item { Layout.fillHeight: true }
    Spinner {
        visible: placeholder.working
        running: placeholder.working && placeholder.visible
        implicitWidth: 44; implicitHeight: 44
        Layout.alignment: Qt.AlignHCenter
    }
    Icon { visible: !placeholder.working; name: "exclamationmark.shield"; size: 34; color: VellPalette.peach; Layout.alignment: Qt.AlignHCenter }
    Text {
        textFormat: Text.PlainText
        visible: !placeholder.working
        text: placeholder.headline
        color: VellPalette.ink; font.pixelSize: 14; font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap; Layout.fillWidth: true
    }
    Text {
        textFormat: Text.PlainText
        text: placeholder.detail
        color: VellPalette.muted; font.pixelSize: placeholder.working ? 13 : 12
        horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap; Layout.fillWidth: true
    }
    Item { Layout.fillHeight: true }
}
