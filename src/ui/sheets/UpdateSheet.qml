// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// Review an installed skill's update before it is applied: the files added, changed and removed, the
// diff of the file chosen, the new version's risk notes and content review, then acknowledge and update.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property SkillUpdateReviewController updater: app.updateReview
    readonly property var review: updater.review
    readonly property bool hasReview: updater.hasReview
    readonly property var file: hasReview && files.currentIndex >= 0 && files.currentIndex < review.files.length
        ? review.files[files.currentIndex] : null

    preferredWidth: 780
    preferredHeight: 700
    title: "Update skill"
    subtitle: hasReview ? review.skillName + " from " + review.repository : "Comparing with the newest commit…"
    symbol: "arrow.clockwise"
    visible: updater.showingReview
    onCloseRequested: app.state.sheets.close(LumarinSheets.UpdateReview)

    component Label: Text { color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold }

    SheetState {
        visible: sheet.updater.reviewStatus.busy
        working: true
        detail: "Comparing the installed files with the newest commit, every file proven by its blob id."
    }
    SheetState {
        objectName: "updateUnavailable"
        visible: !sheet.updater.reviewStatus.busy && !sheet.hasReview
        headline: sheet.updater.reviewStatus.error
        detail: "No files were changed."
    }

    ColumnLayout {
        visible: sheet.hasReview
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 12

        RowLayout {
            spacing: 10
            Text {
                textFormat: Text.PlainText
                text: sheet.hasReview ? "For " + sheet.review.agents.join(", ") + "  ·  " + sheet.review.summary : ""
                color: VellPalette.muted; font.pixelSize: 12; font.weight: Font.Medium
            }
            Rectangle {
                implicitWidth: commits.implicitWidth + 16; implicitHeight: 20; radius: 10
                color: VellPalette.alpha(VellPalette.lavender, 0.12)
                Text {
                    id: commits
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: sheet.hasReview ? sheet.review.installedCommit + " → " + sheet.review.latestCommit : ""
                    color: VellPalette.lavender; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: "monospace"
                }
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "compareOnGitHub"
                visible: sheet.hasReview && Desktop.isWebAddress(sheet.review.compareUrl, "github.com")
                text: "Compare on GitHub"
                onClicked: Desktop.openUrl(sheet.review.compareUrl)
            }
        }

        // The files on the left, the chosen file's diff on the right.
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200
            spacing: 10

            Item {
                Layout.preferredWidth: 250
                Layout.fillHeight: true
                GlassDepthSurface { anchors.fill: parent; radius: 14 }
                ListView {
                    id: files
                    objectName: "updateFiles"
                    anchors.fill: parent
                    anchors.margins: 6
                    clip: true
                    model: sheet.hasReview ? sheet.review.files : []
                    delegate: ItemDelegate {
                        id: entry
                        required property var modelData
                        required property int index
                        readonly property bool chosen: ListView.isCurrentItem
                        width: ListView.view.width
                        implicitHeight: 40
                        leftPadding: 8; rightPadding: 8
                        onClicked: ListView.view.currentIndex = index
                        background: Rectangle {
                            radius: 9
                            color: entry.chosen ? VellPalette.alpha(VellPalette.lavender, 0.14)
                                 : entry.hovered ? VellPalette.alpha(VellPalette.lavender, 0.06) : "transparent"
                        }
                        contentItem: ColumnLayout {
                            spacing: 1
                            Text {
                                textFormat: Text.PlainText
                                text: entry.modelData.path
                                color: VellPalette.ink; font.pixelSize: 12; font.family: "monospace"
                                elide: Text.ElideMiddle; Layout.fillWidth: true
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: entry.modelData.change + "  ·  " + entry.modelData.sizeText
                                color: entry.modelData.change === "Removed" ? VellPalette.destructive
                                     : entry.modelData.change === "Added" ? VellPalette.aqua : VellPalette.muted
                                font.pixelSize: 10
                            }
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                GlassDepthSurface { anchors.fill: parent; radius: 14 }
                DiffView {
                    objectName: "diffView"
                    anchors.fill: parent
                    anchors.margins: 8
                    diff: sheet.file ? sheet.file.diff : ""
                }
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    visible: sheet.file !== null && sheet.file.diff.length === 0
                    textFormat: Text.PlainText
                    text: !sheet.file ? "" : sheet.file.change === "Removed" ? "This file is removed by the update." : sheet.file.note
                    color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap
                }
            }
        }

        // The new version's risk notes, the new ones marked, and its content review. The heading stays
        // above the list, and the list shows its bar whenever it holds more than fits.
        RowLayout {
            objectName: "updateReviewHeading"
            spacing: 7
            Icon { name: "shield.lefthalf.filled"; size: 14; color: VellPalette.lavender }
            Label { text: "Security review of the new version" }
        }
        ScrollView {
            id: notesScroll
            objectName: "updateReviewList"
            ScrollBar.vertical: OverlayScrollBar {
                parent: notesScroll; x: notesScroll.width - width; height: notesScroll.height
                persistent: true
            }
            Layout.fillWidth: true
            Layout.preferredHeight: 130
            Layout.minimumHeight: 90
            contentWidth: availableWidth
            clip: true
            ColumnLayout {
                width: notesScroll.availableWidth - 10
                spacing: 4
                Repeater {
                    model: sheet.hasReview ? sheet.review.notes : []
                    RowLayout {
                        id: note
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        Icon { name: "circle.fill"; size: 5; color: VellPalette.peach; Layout.alignment: Qt.AlignTop; Layout.topMargin: 6 }
                        Rectangle {
                            visible: note.modelData.isNew
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: newLabel.implicitWidth + 10; implicitHeight: 16; radius: 8
                            color: VellPalette.alpha(VellPalette.peach, 0.16)
                            Text { id: newLabel; anchors.centerIn: parent; text: "NEW"; color: VellPalette.textAccent(VellPalette.peach); font.pixelSize: 9; font.weight: Font.Bold }
                        }
                        Text { textFormat: Text.PlainText; text: note.modelData.text; color: VellPalette.ink; font.pixelSize: 12; wrapMode: Text.WordWrap; Layout.fillWidth: true }
                    }
                }
                ContentReviewList { review: sheet.updater.contentReview }
            }
        }

    }

    actions: [
        CheckRow {
            objectName: "acknowledgeUpdate"
            visible: sheet.hasReview
            text: sheet.updater.contentReview.acknowledgement
            checked: sheet.updater.approvedRisk
            onToggled: sheet.updater.approvedRisk = checked
        },
        OutcomeMessage { objectName: "updateError"; failure: true; text: sheet.hasReview ? sheet.updater.status.error : "" },
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: "Your edited files are never replaced. No scripts or install commands are run."
                color: VellPalette.muted; font.pixelSize: 11; Layout.fillWidth: true; wrapMode: Text.WordWrap
            }
            GlassPillButton { text: "Cancel"; onClicked: sheet.updater.showingReview = false }
            GlassPillButton {
                objectName: "updateButton"
                text: sheet.updater.status.busy ? "Updating…" : "Update skill"
                busy: sheet.updater.status.busy
                symbol: "arrow.down.to.line.compact"
                enabled: sheet.hasReview && !sheet.updater.status.busy && sheet.updater.approvedRisk && sheet.updater.contentReview.finished
                onClicked: sheet.updater.startUpdate()
            }
        }
    ]
}
