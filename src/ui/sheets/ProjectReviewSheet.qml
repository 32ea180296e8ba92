// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A project's restore before anything is written: for each skill it would install or update, the risk
// notes and the content review of exactly those files; then acknowledge and restore. The same sheet
// shows the content review of a skill folder already in a project.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property ProjectSkillsController projects: app.projects

    preferredWidth: 720
    preferredHeight: 560
    title: projects.reviewTitle
    subtitle: projects.restoreReady || projects.status.busy ? "Every file proven by its git blob id before it is read." : ""
    symbol: "shield.lefthalf.filled"
    visible: projects.showingReview
    onCloseRequested: app.state.sheets.close(LumarinSheets.ProjectReview)

    SheetState {
        visible: sheet.projects.status.busy && sheet.projects.reviewSections.length === 0
        working: true
        detail: "Reading the lock and proving each file against its commit…"
    }

    ScrollView {
        id: scroll
        objectName: "projectReview"
        ScrollBar.vertical: OverlayScrollBar { parent: scroll; x: scroll.width - width; height: scroll.height }
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            width: parent.width
            spacing: 14
            Repeater {
                model: sheet.projects.reviewSections
                ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        text: section.modelData.heading
                        color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold
                        wrapMode: Text.WordWrap; Layout.fillWidth: true
                    }
                    Repeater {
                        model: section.modelData.lines
                        RowLayout {
                            id: line
                            required property string modelData
                            Layout.fillWidth: true
                            spacing: 8
                            Icon { name: "circle.fill"; size: 5; color: VellPalette.muted; Layout.alignment: Qt.AlignTop; Layout.topMargin: 6 }
                            Text { textFormat: Text.PlainText; text: line.modelData; color: VellPalette.ink; font.pixelSize: 12; wrapMode: Text.WordWrap; Layout.fillWidth: true }
                        }
                    }
                }
            }
        }
    }


    actions: [
        CheckRow {
            objectName: "acknowledgeRestore"
            visible: sheet.projects.restoreReady
            text: "I've reviewed these skills and understand agent skills may run code later."
            checked: sheet.projects.approvedRisk
            onToggled: sheet.projects.approvedRisk = checked
        },
        OutcomeMessage {
            objectName: "projectReviewOutcome"
            failure: sheet.projects.status.error.length > 0
            text: failure ? sheet.projects.status.error : sheet.projects.status.note
        },
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: "Edited files are never replaced. No scripts or install commands are run."
                color: VellPalette.muted; font.pixelSize: 11; Layout.fillWidth: true; wrapMode: Text.WordWrap
            }
            GlassPillButton {
                text: sheet.projects.restoreReady ? "Cancel" : "Done"
                onClicked: sheet.projects.showingReview = false
            }
            GlassPillButton {
                objectName: "restoreButton"
                visible: sheet.projects.restoreReady
                text: "Restore"
                symbol: "arrow.down.to.line.compact"
                enabled: sheet.projects.approvedRisk && !sheet.projects.status.busy
                onClicked: sheet.projects.startRestore()
            }
        }
    ]
}
