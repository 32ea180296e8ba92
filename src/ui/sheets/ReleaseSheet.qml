pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// The latest stable release of an app, its packages, and a verified download.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property var downloads: app.downloads
    readonly property var inspection: downloads.inspection

    width: 600
    height: 560
    title: inspection ? inspection.repository : "Looking up the latest release…"
    symbol: "shippingbox"
    visible: downloads.showingRelease
    onCloseRequested: downloads.showingRelease = false

    BusyIndicator { visible: sheet.downloads.busy && !sheet.inspection; running: visible; Layout.alignment: Qt.AlignHCenter }
    Text {
        visible: sheet.inspection !== undefined && sheet.inspection !== null
        text: sheet.inspection ? sheet.inspection.release.title + "  ·  " + sheet.inspection.release.tag_name : ""
        color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold
    }
    ListView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 8
        clip: true
        model: sheet.inspection ? sheet.inspection.candidates : []
        delegate: AbstractButton {
            id: row
            required property var modelData
            width: ListView.view.width
            implicitHeight: 60
            readonly property bool chosen: sheet.downloads.selectedAssetID === modelData.id
            onClicked: sheet.downloads.selectedAssetID = modelData.id
            background: Rectangle {
                radius: 14
                color: row.chosen ? VellPalette.alpha(VellPalette.lavender, 0.14) : VellPalette.surface
                border.width: row.chosen ? 1.5 : 1
                border.color: row.chosen ? VellPalette.lavender : VellPalette.line
            }
            contentItem: RowLayout {
                spacing: 12
                Icon { Layout.leftMargin: 14; name: row.modelData.fileType === "zip" ? "archivebox" : "shippingbox"; size: 22; color: VellPalette.lavender }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Text { text: row.modelData.name; color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold; elide: Text.ElideMiddle; Layout.fillWidth: true }
                    Text { text: row.modelData.subtitle; color: VellPalette.muted; font.pixelSize: 12 }
                }
            }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: noteText.implicitHeight + 20
        radius: 12
        color: VellPalette.tintSurface
        Text {
            id: noteText
            anchors.fill: parent
            anchors.margins: 10
            text: "Lumarin checks the origin, size, SHA-256 and format before saving. It never opens, mounts or runs the package."
            color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap
        }
    }
    Text { visible: sheet.downloads.error.length > 0; text: sheet.downloads.error; color: VellPalette.peach; font.pixelSize: 13; wrapMode: Text.WordWrap; Layout.fillWidth: true }
    Text { visible: sheet.downloads.note.length > 0; text: sheet.downloads.note; color: VellPalette.aqua; font.pixelSize: 13; wrapMode: Text.WordWrap; Layout.fillWidth: true }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        GlassPillButton {
            visible: sheet.downloads.revealURL.toString().length > 0
            text: "Show in Files"; symbol: "folder"
            onClicked: Desktop.revealFile(sheet.downloads.revealURL.toString().replace(/^file:\/\//, ""))
        }
        GlassPillButton {
            text: sheet.downloads.busy && sheet.inspection ? "Downloading…" : "Download package"
            symbol: "arrow.down.to.line"
            enabled: !sheet.downloads.busy && sheet.downloads.selectedAsset !== undefined && sheet.downloads.selectedAsset !== null
            onClicked: sheet.downloads.startDownload()
        }
    }
}
