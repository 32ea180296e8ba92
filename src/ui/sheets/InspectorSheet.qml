// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// Review a skill repository pinned to one commit, choose a skill and agents, acknowledge, install.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property SkillInstallController installer: app.installer
    readonly property SkillContentReview review: installer.contentReview
    readonly property var scan: installer.scan
    readonly property var candidate: installer.selectedCandidate
    readonly property bool hasScan: scan !== undefined && scan !== null
    readonly property bool hasCandidate: candidate !== undefined && candidate !== null
    readonly property string sourceURL: hasScan ? "https://github.com/" + scan.repository + "/tree/" + scan.commitSHA : ""

    preferredWidth: 625
    preferredHeight: 646
    title: "Inspect & install"
    // The loading line goes once the inspection has ended; a failure speaks for itself in the body.
    subtitle: hasScan ? scan.repository : installer.status.busy ? "Reading GitHub source…" : ""
    symbol: "checkmark.shield"
    visible: installer.showingInspector
    onCloseRequested: app.state.sheets.close(LumarinSheets.Inspector)

    // An acknowledgement always belongs to the skill currently chosen, and so does the content review.
    Connections {
        target: sheet.installer
        function onSelectedPathChanged() {
            if (!sheet.installer.showingInspector)
                return
            sheet.installer.approvedRisk = false
            sheet.reviewChosenSkill()
        }
    }
    // The sheets are made after the window's first frame, so an inspection started sooner may have
    // chosen its skill before this one could hear of it; Install waits for that skill's review all the same.
    Component.onCompleted: if (sheet.installer.showingInspector) sheet.reviewChosenSkill()

    // Asking again for the review of the skill under review, or already reviewed, changes nothing.
    function reviewChosenSkill() {
        if (sheet.hasCandidate)
            sheet.installer.startReview()
    }

    component Label: Text { color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold }

    SheetState {
        visible: sheet.installer.status.busy && !sheet.hasScan
        working: true
        detail: "Examining SKILL.md, dependencies, file types and immutable GitHub references."
    }
    SheetState {
        objectName: "nothingToShow"
        visible: !sheet.installer.status.busy && !sheet.hasScan
        headline: sheet.installer.status.error.length > 0 ? sheet.installer.status.error : "No installable skills found"
        detail: "No files were changed."
    }

    // The inspection.
    ColumnLayout {
        visible: sheet.hasScan
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 13

        RowLayout {
            spacing: 10
            Text { textFormat: Text.PlainText; text: sheet.installer.skills.totalCount + " discovered"; color: VellPalette.muted; font.pixelSize: 12; font.weight: Font.Medium }
            Rectangle {
                implicitWidth: pinned.implicitWidth + 16; implicitHeight: 20; radius: 10
                color: VellPalette.alpha(VellPalette.lavender, 0.12)
                Text {
                    textFormat: Text.PlainText
                    id: pinned
                    anchors.centerIn: parent
                    text: "PINNED TO " + (sheet.hasScan ? sheet.scan.commitSHA.substring(0, 12) : "")
                    color: VellPalette.lavender; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: "monospace"
                }
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                visible: Desktop.isWebAddress(sheet.sourceURL, "github.com")
                text: "View pinned source"
                onClicked: Desktop.openUrl(sheet.sourceURL)
            }
        }

        // What the inspection left out, and why.
        Text {
            objectName: "leftOutNote"
            visible: text.length > 0
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: sheet.hasScan ? sheet.scan.leftOutNote : ""
            color: VellPalette.peach; font.pixelSize: 11; wrapMode: Text.WordWrap
        }

        RowLayout {
            spacing: 10
            Label { text: "Skill package"; Layout.fillWidth: true }
            TextField {
                id: skillFilter
                objectName: "skillFilter"
                visible: skillList.visible
                Layout.preferredWidth: 265
                implicitHeight: 28
                leftPadding: 11; rightPadding: 11
                placeholderText: "Filter by name, description or folder"
                placeholderTextColor: VellPalette.muted
                color: VellPalette.ink
                font.pixelSize: 12
                text: sheet.installer.skills.filter
                onTextEdited: sheet.installer.skills.filter = text
                Keys.onDownPressed: skillList.forceActiveFocus()
                Accessible.name: "Filter skills"
                background: Rectangle {
                    radius: 14
                    color: VellPalette.surface
                    border.width: 1
                    border.color: skillFilter.activeFocus ? VellPalette.lavender : VellPalette.line
                    FocusRing {
                        controlRadius: 14
                        shown: skillFilter.activeFocus
                            && (skillFilter.focusReason === Qt.TabFocusReason || skillFilter.focusReason === Qt.BacktabFocusReason
                                || skillFilter.focusReason === Qt.ShortcutFocusReason)
                    }
                }
            }
        }

        // Every skill, under the folder that holds it (a plugin's skills, a collection's); Up and Down
        // move, Return or Space chooses.
        ListView {
            id: skillList
            objectName: "skillList"
            visible: sheet.installer.skills.totalCount > 1
            Layout.fillWidth: true
            Layout.preferredHeight: 132
            clip: true
            topMargin: 3; bottomMargin: 3
            boundsBehavior: Flickable.StopAtBounds
            model: sheet.installer.skills
            activeFocusOnTab: count > 0
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            ScrollBar.vertical: OverlayScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: "Skills"
            onActiveFocusChanged: if (activeFocus) currentIndex = Math.max(0, model.rowOfPath(sheet.installer.selectedPath))
            function choose() {
                if (currentItem && !sheet.installer.status.busy)
                    sheet.installer.selectedPath = currentItem.path // qmllint disable type
            }
            Keys.onReturnPressed: choose()
            Keys.onEnterPressed: choose()
            Keys.onSpacePressed: choose()
            delegate: Column {
                id: skillEntry
                required property int index
                required property string name
                required property string path
                required property string folderText
                required property string groupText
                required property bool opensGroup
                required property var formatWarnings
                width: ListView.view.width
                // The folder the skills below sit in: a plugin's skills, a collection's.
                Text {
                    visible: skillEntry.opensGroup
                    x: 4
                    textFormat: Text.PlainText
                    text: skillEntry.groupText
                    topPadding: 6; bottomPadding: 2
                    color: VellPalette.muted; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: "monospace"
                }
                AbstractButton {
                    id: skillRow
                    readonly property string name: skillEntry.name
                    readonly property string path: skillEntry.path
                    readonly property string folderText: skillEntry.folderText
                    readonly property var formatWarnings: skillEntry.formatWarnings
                    readonly property bool chosen: path === sheet.installer.selectedPath
                    readonly property bool current: skillEntry.ListView.isCurrentItem && skillList.activeFocus
                    objectName: "skill-" + path
                    x: 4
                    width: skillEntry.width - 8
                    implicitHeight: 28
                    focusPolicy: Qt.NoFocus
                    enabled: !sheet.installer.status.busy
                    onClicked: {
                        skillList.currentIndex = skillEntry.index
                        sheet.installer.selectedPath = path
                    }
                    Accessible.role: Accessible.ListItem
                    Accessible.name: name
                    Accessible.selected: chosen
                    background: Rectangle {
                        radius: 8
                        color: skillRow.chosen ? VellPalette.alpha(VellPalette.lavender, 0.14) : skillRow.hovered ? VellPalette.tintSurface : "transparent"
                        // The list has the focus; the row it would choose wears the ring.
                        FocusRing { control: skillRow; controlRadius: 8; shown: skillRow.current }
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        Text { Layout.leftMargin: 8; textFormat: Text.PlainText; text: skillRow.name; color: VellPalette.ink; font.pixelSize: 12; font.weight: skillRow.chosen ? Font.DemiBold : Font.Normal }
                        Icon { visible: skillRow.formatWarnings.length > 0; name: "exclamationmark.triangle"; size: 11; color: VellPalette.peach }
                        Text { Layout.fillWidth: true; Layout.rightMargin: 8; textFormat: Text.PlainText; text: skillRow.folderText; color: VellPalette.muted; font.pixelSize: 11; font.family: "monospace"; elide: Text.ElideMiddle; horizontalAlignment: Text.AlignRight }
                    }
                }
            }
        }
        Text {
            objectName: "noSkillMatches"
            visible: skillList.visible && skillList.count === 0
            textFormat: Text.PlainText
            text: "No skill matches “%1”.".arg(sheet.installer.skills.filter)
            color: VellPalette.muted; font.pixelSize: 12
        }

        Item {
            visible: sheet.hasCandidate
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 28
            GlassDepthSurface { anchors.fill: parent; radius: 16 }
            RowLayout {
                id: card
                anchors.fill: parent
                anchors.margins: 14
                spacing: 12
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 38; implicitHeight: 38; radius: 11
                    color: VellPalette.alpha(VellPalette.lavender, 0.14)
                    Icon { anchors.centerIn: parent; name: "square.stack.3d.up.fill"; size: 18; color: VellPalette.lavender }
                }
                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    RowLayout {
                        Text { textFormat: Text.PlainText; text: sheet.hasCandidate ? sheet.candidate.name : ""; color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold; Layout.fillWidth: true; elide: Text.ElideRight }
                        Text { textFormat: Text.PlainText; text: sheet.hasCandidate ? sheet.candidate.fileCount + " files  ·  " + sheet.candidate.sizeText : ""; color: VellPalette.muted; font.pixelSize: 12 }
                    }
                    Text { textFormat: Text.PlainText; text: sheet.hasCandidate ? (sheet.candidate.path === "." ? "Repository root" : sheet.candidate.path) : ""; color: VellPalette.muted; font.pixelSize: 11; font.family: "monospace" }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: sheet.hasCandidate ? sheet.candidate.description : ""
                        color: VellPalette.ink; font.pixelSize: 12; wrapMode: Text.WordWrap; maximumLineCount: 3; elide: Text.ElideRight
                    }
                    // Where the skill departs from the Agent Skills format: it loads all the same.
                    Text {
                        objectName: "formatWarnings"
                        visible: text.length > 0
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: sheet.hasCandidate ? sheet.candidate.formatWarnings.join("\n") : ""
                        color: VellPalette.muted; font.pixelSize: 11; wrapMode: Text.WordWrap
                    }
                }
            }
        }

        ColumnLayout {
            visible: sheet.hasCandidate
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label { text: "Install for" }
                Item { Layout.fillWidth: true }
                // Where the skill goes: the user's own agent folders, or a project added on the Updates page.
                ChoiceButton {
                    objectName: "destination"
                    visible: sheet.app.projects.folders.length > 0
                    enabled: !sheet.installer.status.busy
                    choices: sheet.app.projects.destinations
                    current: sheet.installer.destination
                    onChosen: value => sheet.installer.destination = value
                }
            }
            // The agents first, so the notes beneath them never move them.
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: sheet.installer.targets
                    Button {
                        id: toggle
                        required property var modelData
                        readonly property bool chosen: sheet.installer.selectedTargets.indexOf(modelData.name) >= 0
                        objectName: "target-" + modelData.name
                        enabled: !sheet.installer.status.busy
                        implicitHeight: 32
                        leftPadding: 12; rightPadding: 14
                        hoverEnabled: true
                        onClicked: sheet.installer.setTargetSelected(modelData.target, !chosen)
                        scale: pressed ? 0.96 : 1
                        Behavior on scale { NumberAnimation { duration: 120 } }
                        background: Rectangle {
                            radius: height / 2
                            color: toggle.chosen ? VellPalette.alpha(VellPalette.lavender, 0.16) : VellPalette.surface
                            border.width: 1
                            border.color: toggle.chosen ? VellPalette.alpha(VellPalette.lavender, 0.55) : VellPalette.line
                            FocusRing { control: toggle }
                        }
                        contentItem: RowLayout {
                            spacing: 6
                            Icon { name: toggle.modelData.symbol; size: 13; color: toggle.chosen ? VellPalette.lavender : VellPalette.muted }
                            Text { textFormat: Text.PlainText; text: toggle.modelData.name; color: VellPalette.ink; font.pixelSize: 12; font.weight: toggle.chosen ? Font.DemiBold : Font.Normal }
                        }
                    }
                }
                Button {
                    id: moreAgents
                    objectName: "moreAgents"
                    visible: !sheet.installer.moreAgents
                    enabled: !sheet.installer.status.busy
                    implicitHeight: 32
                    hoverEnabled: true
                    text: qsTr("More agents")
                    Accessible.name: text
                    onClicked: sheet.installer.moreAgents = true
                    background: Item { FocusRing { control: moreAgents } }
                    contentItem: Text { textFormat: Text.PlainText; text: moreAgents.text; color: VellPalette.lavender; font.pixelSize: 12; font.underline: moreAgents.hovered; verticalAlignment: Text.AlignVCenter }
                }
            }
            Text {
                objectName: "copyNotes"
                visible: sheet.installer.copyNotes.length > 0
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: sheet.installer.copyNotes.join("\n") // qmllint disable type
                color: VellPalette.muted
                font.pixelSize: 12
            }
            // The notes come and go with the choice: a repeater's rows sit in a column, never in a layout,
            // which Qt 6.4 can lay out against rows already deleted.
            Column {
                id: duplicates
                visible: notes.count > 0
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    id: notes
                    model: sheet.installer.duplicateNotes
                    RowLayout {
                        id: duplicate
                        required property string modelData
                        objectName: "duplicateNote"
                        width: duplicates.width
                        spacing: 6
                        Icon { name: "info.circle"; size: 12; color: VellPalette.lavender; Layout.alignment: Qt.AlignTop; Layout.topMargin: 1 }
                        Text { textFormat: Text.PlainText; text: duplicate.modelData; color: VellPalette.muted; font.pixelSize: 11; wrapMode: Text.WordWrap; Layout.fillWidth: true }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "destinations"
                visible: text.length > 0
                Layout.fillWidth: true
                text: sheet.installer.destinationPreview
                color: VellPalette.muted; font.pixelSize: 11; font.family: "monospace"; wrapMode: Text.WrapAnywhere; maximumLineCount: 2; elide: Text.ElideRight
            }
        }

        ColumnLayout {
            visible: sheet.hasCandidate
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6
            RowLayout {
                spacing: 7
                Icon { name: "shield.lefthalf.filled"; size: 14; color: VellPalette.lavender }
                Label { text: "Security review" }
            }
            ScrollView {
                id: reviewScroll
                ScrollBar.vertical: OverlayScrollBar {
                    parent: reviewScroll; x: reviewScroll.width - width; height: reviewScroll.height
                    persistent: true
                }
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 66
                contentWidth: availableWidth
                clip: true
                ColumnLayout {
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: sheet.hasCandidate ? sheet.candidate.warnings : []
                        RowLayout {
                            id: warning
                            required property string modelData
                            // The one note that says nothing risky was seen is not a warning.
                            readonly property bool clear: modelData.startsWith("No obvious risky patterns")
                            Layout.fillWidth: true
                            spacing: 8
                            Icon {
                                objectName: warning.clear ? "clearNoteIcon" : "warningDot"
                                name: warning.clear ? "checkmark.circle" : "circle.fill"
                                size: warning.clear ? 12 : 5
                                color: warning.clear ? VellPalette.aqua : VellPalette.peach
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: warning.clear ? 2 : 6
                            }
                            Text { textFormat: Text.PlainText; text: warning.modelData; color: VellPalette.ink; font.pixelSize: 12; wrapMode: Text.WordWrap; Layout.fillWidth: true }
                        }
                    }

                    // The content review: every file read for what hides from a person.
                    ContentReviewList { review: sheet.review }
                }
            }
        }

    }

    actions: [
        CheckRow {
            objectName: "acknowledge"
            visible: sheet.hasCandidate
            text: sheet.review.acknowledgement
            checked: sheet.installer.approvedRisk
            onToggled: sheet.installer.approvedRisk = checked
        },
        OutcomeMessage { objectName: "inspectorError"; visible: sheet.hasScan && text.length > 0; failure: true; text: sheet.installer.status.error },
        OutcomeMessage { objectName: "inspectorNote"; text: sheet.installer.status.note },
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text { text: "Files are copied only. No scripts or install commands are run."; color: VellPalette.muted; font.pixelSize: 11; Layout.fillWidth: true; wrapMode: Text.WordWrap }
            GlassPillButton {
                objectName: "closeInspector"
                // Once installed the story is over: the sheet offers to close, not to install the same again.
                text: sheet.installer.installed ? "Done" : "Cancel"
                kind: sheet.installer.installed ? "prominent" : "card"
                onClicked: sheet.installer.showingInspector = false
            }
            GlassPillButton {
                objectName: "installButton"
                visible: !sheet.installer.installed
                text: sheet.installer.status.busy && sheet.hasScan ? "Installing…" : "Install skill"
                busy: sheet.installer.status.busy && sheet.hasScan
                symbol: "arrow.down.to.line.compact"
                enabled: !sheet.installer.status.busy && sheet.installer.approvedRisk && sheet.installer.contentReview.finished && sheet.installer.selectedTargets.length > 0 && sheet.hasCandidate
                onClicked: sheet.installer.startInstall()
            }
        }
    ]
}
