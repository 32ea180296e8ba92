pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Lumarin

// The skills Lumarin installed, with Reveal and a confirmed, tamper-evident Remove.
ColumnLayout {
    id: panel

    required property LumarinApp app
    readonly property var installer: app.installer

    spacing: 14

    RowLayout {
        Layout.fillWidth: true
        Text { text: "Installed skills"; color: VellPalette.ink; font.pixelSize: 19; font.weight: Font.DemiBold }
        Item { Layout.fillWidth: true }
        GlassPillButton { text: "Refresh"; symbol: "arrow.clockwise"; onClicked: panel.installer.reload() }
    }
    Text { visible: panel.installer.error.length > 0; text: panel.installer.error; color: VellPalette.peach; font.pixelSize: 13; wrapMode: Text.WordWrap; Layout.fillWidth: true }
    Text { visible: panel.installer.note.length > 0; text: panel.installer.note; color: VellPalette.aqua; font.pixelSize: 13; wrapMode: Text.WordWrap; Layout.fillWidth: true }

    Item {
        visible: panel.installer.installed.length === 0
        Layout.fillWidth: true
        implicitHeight: 200
        GlassDepthSurface { anchors.fill: parent; radius: 23 }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 10
            Icon { Layout.alignment: Qt.AlignHCenter; name: "shippingbox"; size: 34; color: VellPalette.lavender }
            Text { Layout.alignment: Qt.AlignHCenter; text: "No skills installed with Lumarin yet."; color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold }
            Text { Layout.alignment: Qt.AlignHCenter; text: "Skills you install appear here, ready to review or remove."; color: VellPalette.muted; font.pixelSize: 13 }
        }
    }

    Repeater {
        model: panel.installer.installed
        Item {
            id: row
            required property var modelData
            Layout.fillWidth: true
            implicitHeight: 72
            GlassDepthSurface { anchors.fill: parent; radius: 18 }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 14
                spacing: 12
                CategoryArtwork { symbol: "sparkles"; accent: VellPalette.lavender; size: 40 }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text { text: row.modelData.skillName + "  ·  " + row.modelData.target; color: VellPalette.ink; font.pixelSize: 14; font.weight: Font.DemiBold }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.repository + "  ·  " + row.modelData.displayDirectory
                        color: VellPalette.muted; font.pixelSize: 12; elide: Text.ElideMiddle
                    }
                }
                GlassPillButton { text: "Reveal"; symbol: "folder"; onClicked: Desktop.revealFile(row.modelData.directory) }
                GlassPillButton { text: "Remove"; symbol: "trash"; onClicked: panel.installer.pendingRemoval = row.modelData }
            }
        }
    }

    Dialog {
        id: confirm
        anchors.centerIn: T.Overlay.overlay
        modal: true
        visible: panel.installer.pendingRemoval !== undefined && panel.installer.pendingRemoval !== null
        title: visible ? "Remove " + panel.installer.pendingRemoval.skillName + "?" : ""
        footer: DialogButtonBox {
            Button { text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: "Remove"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        Text {
            text: "Lumarin deletes the folder only if its files are exactly as installed."
            color: VellPalette.muted
        }
        onAccepted: {
            panel.installer.uninstall(panel.installer.pendingRemoval)
            panel.installer.pendingRemoval = null
        }
        onRejected: panel.installer.pendingRemoval = null
    }
}
