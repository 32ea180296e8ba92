// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A section title with its subtitle and an optional "View all" action.
RowLayout {
    id: header

    required property string title
    property string subtitle: ""
    property bool showAll: true
    signal viewAll()

    Layout.fillWidth: true
    ColumnLayout {
        spacing: 5
        Text { textFormat: Text.PlainText; text: header.title; color: VellPalette.ink; font.pixelSize: 22; font.weight: Font.DemiBold; font.letterSpacing: -0.6 }
        Text { textFormat: Text.PlainText; visible: header.subtitle.length > 0; text: header.subtitle; color: VellPalette.muted; font.pixelSize: 13 }
    }
    Item { Layout.fillWidth: true }
    AbstractButton {
        id: viewAll
        objectName: "viewAll"
        visible: header.showAll
        Layout.alignment: Qt.AlignBottom
        padding: 2
        background: Item { FocusRing { control: viewAll; controlRadius: 6 } }
        onClicked: header.viewAll()
        contentItem: Row {
            spacing: 6
            Text { text: "View all"; color: VellPalette.lavender; font.pixelSize: 13; font.weight: Font.DemiBold }
            Icon { name: "arrow.up.right"; size: 12; color: VellPalette.lavender; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
