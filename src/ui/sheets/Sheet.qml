// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts

// A modal sheet over the main window: atmosphere, a header with its title and a close button, a body
// that scrolls when the window is too short for it, and `actions` kept in view beneath it.
Popup {
    id: sheet

    required property string title
    property string subtitle: ""
    property string symbol: ""
    // A sheet whose header is a small label ("Skill details") rather than a title.
    property bool smallTitle: false
    // The size the sheet takes when the window has room; a smaller window shrinks it to fit.
    property real preferredWidth: 600
    property real preferredHeight: 520
    default property alias content: body.data
    // Outcome messages and buttons, always in view whatever the body's scroll.
    property alias actions: footer.data
    signal closeRequested()

    anchors.centerIn: T.Overlay.overlay
    // Fitted to the window only once the open sheet has drawn a frame. Qt 6.4 lays out a hidden layout
    // against the rows a repeater has since deleted, and crashes, if its size changes before the layout
    // has been polished again; so a closed sheet keeps its size whatever the window does.
    property bool fitted: false
    width: fitted && T.Overlay.overlay ? Math.min(preferredWidth, T.Overlay.overlay.width - 32) : preferredWidth
    height: fitted && T.Overlay.overlay ? Math.min(preferredHeight, T.Overlay.overlay.height - 24) : preferredHeight
    modal: true
    dim: true
    // The page behind dims towards the night blue in the dark and a soft lilac shade in the light,
    // never a grey fog.
    T.Overlay.modal: Rectangle {
        color: VellPalette.dark ? Qt.rgba(0.02, 0.02, 0.07, 0.58) : Qt.rgba(0.20, 0.18, 0.38, 0.26)
    }
    padding: 0
    // Escape closes a sheet only while it has the focus, so an opened sheet takes it.
    focus: true
    closePolicy: Popup.CloseOnEscape
    onClosed: {
        fitted = false
        closeRequested()
    }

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

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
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
        Flickable {
            id: scroll
            objectName: "sheetBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.bottomMargin: footer.visible ? 0 : 18
            contentWidth: width
            contentHeight: body.height
            // Room for the focus ring of a control at the body's edge.
            topMargin: 4
            bottomMargin: 4
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            T.ScrollBar.vertical: OverlayScrollBar {}
            // Tab into a control below the fold scrolls the body to it.
            FocusFollower { flickable: scroll; content: body; active: sheet.opened }

            ColumnLayout {
                id: body
                x: 24
                width: scroll.width - 48
                height: Math.max(scroll.height - scroll.topMargin - scroll.bottomMargin, implicitHeight)
                spacing: 12
            }
        }
        ColumnLayout {
            id: footer
            visible: children.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 22
            spacing: 10
        }
    }

    Connections {
        target: sheet.visible && !sheet.fitted ? scroll.Window.window : null
        function onFrameSwapped() { sheet.fitted = true }
    }
}
