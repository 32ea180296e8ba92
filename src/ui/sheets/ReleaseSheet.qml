// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// The latest stable release of an app, its packages, and a verified download.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property AppDownloadCenter downloads: app.downloads
    readonly property var inspection: downloads.inspection
    readonly property bool hasInspection: inspection !== undefined && inspection !== null
    readonly property bool saved: String(downloads.revealURL).length > 0
    readonly property bool forMac: downloads.platform === AppPlatform.MacOS

    objectName: "releaseSheet"
    preferredWidth: 600
    preferredHeight: 640
    title: "GitHub release"
    // The loading line goes once the inspection has ended; a failure speaks for itself in the body.
    subtitle: hasInspection ? inspection.repository : downloads.status.busy ? "Checking official release assets…" : ""
    symbol: "shippingbox.and.arrow.backward"
    visible: downloads.showingRelease
    onCloseRequested: app.state.sheets.close(LumarinSheets.Release)

    SheetState {
        visible: sheet.downloads.status.busy && !sheet.hasInspection
        working: true
        detail: sheet.forMac ? "Finding published Mac downloads on GitHub" : "Finding published Linux downloads on GitHub"
    }
    SheetState {
        objectName: "noRelease"
        visible: !sheet.downloads.status.busy && !sheet.hasInspection
        headline: sheet.downloads.status.error.length > 0 ? sheet.downloads.status.error : "No installable release found"
        detail: "Use GitHub to inspect source and other release options."
    }

    // The release.
    ColumnLayout {
        visible: sheet.hasInspection
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: sheet.hasInspection ? sheet.inspection.release.title : ""
                    color: VellPalette.ink; font.pixelSize: 17; font.weight: Font.DemiBold; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight; Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 8
                    Text { textFormat: Text.PlainText; text: sheet.hasInspection ? "Stable release · " + sheet.inspection.release.tag_name : ""; color: VellPalette.muted; font.pixelSize: 12 }
                    RowLayout {
                        objectName: "immutableRelease"
                        visible: sheet.hasInspection && sheet.inspection.release.immutable
                        spacing: 4
                        Icon { name: "lock.shield"; size: 12; color: VellPalette.aqua }
                        Text { text: "Immutable release"; color: VellPalette.aqua; font.pixelSize: 12; font.weight: Font.Medium }
                    }
                }
            }
            LinkButton {
                visible: sheet.hasInspection && Desktop.isWebAddress(sheet.inspection.release.html_url)
                Layout.alignment: Qt.AlignTop
                text: "View release"
                onClicked: Desktop.openUrl(sheet.inspection.release.html_url)
            }
        }

        Text { text: "Select a downloadable package"; color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold }
        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: 190
            spacing: 8
            clip: true
            model: sheet.hasInspection ? sheet.inspection.candidates : []
            delegate: AbstractButton {
                id: row
                required property var modelData
                readonly property bool chosen: sheet.downloads.selectedAssetID === modelData.id
                objectName: "package-" + modelData.name
                width: ListView.view.width
                // Built for another processor: offered, never chosen for the user.
                opacity: modelData.forOtherProcessor && !chosen ? 0.62 : 1
                implicitHeight: 58
                onClicked: sheet.downloads.selectedAssetID = modelData.id
                background: Rectangle {
                    radius: 14
                    color: row.chosen ? VellPalette.alpha(VellPalette.aqua, 0.12) : VellPalette.surface
                    border.width: 1
                    border.color: row.chosen ? VellPalette.alpha(VellPalette.aqua, 0.6) : VellPalette.line
                }
                contentItem: RowLayout {
                    spacing: 12
                    Icon { Layout.leftMargin: 14; name: PackageKindTable.symbol(row.modelData.kind); size: 20; color: row.chosen ? VellPalette.aqua : VellPalette.lavender }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Text { textFormat: Text.PlainText; text: row.modelData.name; color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold; elide: Text.ElideMiddle; Layout.fillWidth: true }
                        Text { textFormat: Text.PlainText; text: row.modelData.subtitle; color: VellPalette.muted; font.pixelSize: 12 }
                    }
                    Icon {
                        Layout.rightMargin: 14
                        name: row.chosen ? "checkmark.circle.fill" : "circle"
                        size: 17
                        color: row.chosen ? VellPalette.aqua : VellPalette.muted
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: box.implicitHeight + 24
            radius: 14
            color: VellPalette.alpha(VellPalette.aqua, 0.08)
            border.width: 1
            border.color: VellPalette.alpha(VellPalette.aqua, 0.25)
            ColumnLayout {
                id: box
                x: 12; y: 12
                width: parent.width - 24
                spacing: 5
                RowLayout {
                    spacing: 7
                    Icon { name: "checkmark.shield"; size: 14; color: VellPalette.aqua }
                    Text { text: "Safe download, not silent installation"; color: VellPalette.aqua; font.pixelSize: 13; font.weight: Font.DemiBold }
                }
                Text {
                    Layout.fillWidth: true
                    text: sheet.forMac
                          ? "Lumarin downloads the GitHub release into Downloads/Lumarin and adds macOS quarantine metadata. It checks the advertised file size and SHA-256 when GitHub supplies one. You decide whether to open or install the package. Signed apps must still pass Gatekeeper and notarization checks."
                          : "Lumarin downloads the GitHub release into Downloads/Lumarin and marks it as coming from GitHub. It checks the advertised file size, the SHA-256 when GitHub supplies one, and the package format. The file stays non-executable; you decide whether to open or install it."
                    color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap
                }
            }
        }
    }

    actions: [
        OutcomeMessage { objectName: "releaseError"; visible: sheet.hasInspection && text.length > 0; failure: true; text: sheet.downloads.status.error },
        OutcomeMessage { objectName: "releaseNote"; text: sheet.downloads.status.note },
        Repeater {
            objectName: "appliedChecks"
            model: sheet.downloads.checks
            delegate: Text { required property string modelData; Layout.fillWidth: true; textFormat: Text.PlainText; text: modelData; color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.Wrap }
        },
        RowLayout {
            objectName: "changedWarning"
            visible: sheet.downloads.changedWarning.length > 0
            Layout.fillWidth: true
            OutcomeMessage { failure: true; text: sheet.downloads.changedWarning; Layout.fillWidth: true }
            GlassPillButton { text: "Download anyway"; enabled: !sheet.downloads.status.busy; onClicked: sheet.downloads.startAcceptingChanged() }
        },
        RowLayout {
            objectName: "provenance"
            visible: sheet.downloads.provenance.length > 0
            spacing: 7
            Icon { name: "checkmark.seal.fill"; size: 13; color: VellPalette.lavender; Layout.alignment: Qt.AlignTop }
            Text { textFormat: Text.PlainText; text: sheet.downloads.provenance; color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.Wrap; Layout.fillWidth: true }
        },
        RowLayout {
            visible: sheet.hasInspection
            Layout.fillWidth: true
            Text { text: "No package is executed by Lumarin"; color: VellPalette.muted; font.pixelSize: 11; Layout.fillWidth: true }
            GlassPillButton {
                objectName: "openDownload"
                visible: sheet.downloads.savedOpensInInstaller
                text: "Open"; symbol: "arrow.up.right"
                ToolTip.visible: hovered
                ToolTip.text: "Hands the package to your software installer"
                onClicked: sheet.downloads.openSavedPackage()
            }
            GlassPillButton {
                objectName: "revealDownload"
                visible: sheet.saved
                text: "Show in Files"; symbol: "folder"
                onClicked: Desktop.revealFileUrl(sheet.downloads.revealURL)
            }
            GlassPillButton {
                objectName: "downloadButton"
                visible: !sheet.saved
                text: sheet.downloads.status.busy ? "Downloading…" : "Download package"
                busy: sheet.downloads.status.busy
                symbol: "arrow.down.to.line"
                enabled: !sheet.downloads.status.busy && sheet.downloads.selectedAsset !== undefined && sheet.downloads.selectedAsset !== null
                onClicked: sheet.downloads.startDownload()
            }
        }
    ]
}
