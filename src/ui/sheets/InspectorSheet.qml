pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// Review a skill repository pinned to one commit, choose a skill and agents, acknowledge, install.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property var installer: app.installer
    readonly property var scan: installer.scan
    readonly property var candidate: installer.selectedCandidate

    width: 640
    height: 660
    title: scan ? scan.repository : "Reading GitHub source…"
    symbol: "checkmark.shield"
    visible: installer.showingInspector
    onCloseRequested: installer.showingInspector = false

    BusyIndicator { visible: sheet.installer.busy && !sheet.scan; running: visible; Layout.alignment: Qt.AlignHCenter }

    ScrollView {
        visible: sheet.scan !== undefined && sheet.scan !== null
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 12
            Text {
                text: sheet.scan ? sheet.scan.candidates.length + (sheet.scan.candidates.length === 1 ? " skill" : " skills") + "  ·  PINNED TO " + sheet.scan.commitSHA.substring(0, 12) : ""
                color: VellPalette.muted; font.pixelSize: 12; font.weight: Font.DemiBold
            }
            ComboBox {
                Layout.fillWidth: true
                visible: !!sheet.scan && sheet.scan.candidates.length > 1
                model: sheet.scan ? sheet.scan.candidates.map(c => c.name) : []
                currentIndex: sheet.scan ? sheet.scan.candidates.findIndex(c => c.path === sheet.installer.selectedPath) : -1
                onActivated: index => { sheet.installer.selectedPath = sheet.scan.candidates[index].path; sheet.installer.approvedRisk = false }
            }
            Item {
                visible: sheet.candidate !== undefined && sheet.candidate !== null
                Layout.fillWidth: true
                implicitHeight: details.implicitHeight + 28
                GlassDepthSurface { anchors.fill: parent; radius: 18 }
                ColumnLayout {
                    id: details
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 4
                    Text { text: sheet.candidate ? sheet.candidate.name : ""; color: VellPalette.ink; font.pixelSize: 16; font.weight: Font.DemiBold }
                    Text {
                        text: sheet.candidate ? (sheet.candidate.path === "." ? "Repository root" : sheet.candidate.path) + "  ·  " + sheet.candidate.fileCount + " files  ·  " + sheet.candidate.sizeText : ""
                        color: VellPalette.muted; font.pixelSize: 12
                    }
                    Text { Layout.fillWidth: true; text: sheet.candidate ? sheet.candidate.description : ""; color: VellPalette.ink; font.pixelSize: 13; wrapMode: Text.WordWrap }
                }
            }
            Text { text: "Install for"; color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold }
            RowLayout {
                spacing: 8
                Repeater {
                    model: [{ target: SkillTarget.Codex, name: "Codex" }, { target: SkillTarget.Claude, name: "Claude Code" }, { target: SkillTarget.Cursor, name: "Cursor" }]
                    CheckBox {
                        required property var modelData
                        text: modelData.name
                        checked: sheet.installer.selectedTargets.indexOf(modelData.name) >= 0
                        onToggled: sheet.installer.setTargetSelected(modelData.target, checked)
                    }
                }
            }
            Text { text: "Security review"; color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold }
            Repeater {
                model: sheet.candidate ? sheet.candidate.warnings : []
                RowLayout {
                    required property string modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Icon { name: "exclamationmark.triangle"; size: 13; color: VellPalette.peach; Layout.alignment: Qt.AlignTop }
                    Text { text: parent.modelData; color: VellPalette.ink; font.pixelSize: 12; wrapMode: Text.WordWrap; Layout.fillWidth: true }
                }
            }
            CheckBox {
                text: "I reviewed the source and understand these risks."
                checked: sheet.installer.approvedRisk
                onToggled: sheet.installer.approvedRisk = checked
            }
        }
    }

    Text { visible: sheet.installer.error.length > 0; text: sheet.installer.error; color: VellPalette.peach; font.pixelSize: 13; wrapMode: Text.WordWrap; Layout.fillWidth: true }
    Text { visible: sheet.installer.note.length > 0; text: sheet.installer.note; color: VellPalette.aqua; font.pixelSize: 13; wrapMode: Text.WordWrap; Layout.fillWidth: true }

    RowLayout {
        Layout.fillWidth: true
        Text { text: "Files are copied only. No scripts or install commands are run."; color: VellPalette.muted; font.pixelSize: 11; Layout.fillWidth: true; wrapMode: Text.WordWrap }
        GlassPillButton { text: "Cancel"; onClicked: sheet.installer.showingInspector = false }
        GlassPillButton {
            text: sheet.installer.busy && sheet.scan ? "Installing…" : "Install skill"
            symbol: "arrow.down.to.line.compact"
            enabled: !sheet.installer.busy && sheet.installer.approvedRisk && sheet.installer.selectedTargets.length > 0 && sheet.candidate !== undefined && sheet.candidate !== null
            onClicked: sheet.installer.startInstall(sheet.app.account.currentToken())
        }
    }
}
