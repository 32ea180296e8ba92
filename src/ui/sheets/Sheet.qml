// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts

// A modal sheet over the main window: atmosphere, a header with its title and a close button.
Popup {
    id: sheet

    required property string title
    property string subtitle: ""
    property string symbol: ""
    // A sheet whose header is a small label ("Skill details") rather than a title.
    property bool smallTitle: false
    default property alias content: body.data
    signal closeRequested()

    anchors.centerIn: T.Overlay.overlay
    modal: true
    dim: true
    padding: 0
    // Escape closes a sheet only while it has the focus, so an opened sheet takes it.
    focus: true
    closePolicy: Popup.CloseOnEscape
    onClosed: closeRequested()

    background: Item {
        Rectangle { anchors.fill: parent; anchors.topMargin: 10; radius: 24; color: Qt.rgba(0, 0, 0, 0.18) }
        // The atmosphere's base and wash, inside the sheet's rounded outline.
        Rectangle { anchors.fill: parent; radius: 24; color: VellPalette.base }
        Rectangle {
            anchors.fill: parent
            radius: 24
            border.width: 1
            border.color: VellPalette.line
            gradient: Gradient {
                GradientStop { position: 0; color: VellPalette.dark ? Qt.rgba(0.13, 0.15, 0.28, 0.65) : Qt.rgba(0.69, 0.77, 1, 0.27) }
                GradientStop { position: 0.5; color: VellPalette.dark ? "transparent" : Qt.rgba(1, 1, 1, 0.05) }
                GradientStop { position: 1; color: VellPalette.dark ? Qt.rgba(0.10, 0.11, 0.23, 0.6) : Qt.rgba(0.77, 0.74, 1, 0.18) }
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 14
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 18
            Layout.topMargin: 20
            spacing: 10
            Icon { visible: sheet.symbol.length > 0; name: sheet.symbol; size: 22; color: VellPalette.lavender }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: sheet.title
                    color: sheet.smallTitle ? VellPalette.muted : VellPalette.ink
                    font.pixelSize: sheet.smallTitle ? 12 : 19
                    font.weight: sheet.smallTitle ? Font.Medium : Font.DemiBold
                    elide: Text.ElideRight; Layout.fillWidth: true
                }
                Text { textFormat: Text.PlainText; visible: text.length > 0; text: sheet.subtitle; color: VellPalette.muted; font.pixelSize: 12; elide: Text.ElideRight; Layout.fillWidth: true }
            }
            GlassNavigationButton {
                symbol: "xmark"
                ToolTip.text: "Close"
                Accessible.name: "Close"
                onClicked: sheet.closeRequested()
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            spacing: 12
        }
    }
}
