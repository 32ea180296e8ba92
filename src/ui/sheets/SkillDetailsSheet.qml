// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A curated skill: identity, summary, supported agents, and Save, copy the install command, the
// reviewed install, and its GitHub page.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property var skill: app.state.selected
    readonly property bool hasSkill: skill !== undefined && skill !== null
    readonly property color accent: hasSkill ? VellPalette.accent(skill.accentPaletteName, skill.accentColor) : VellPalette.lavender
    readonly property bool saved: hasSkill && app.state.saved.indexOf(skill.id) >= 0
    readonly property bool copied: hasSkill && app.state.copiedSkillId === skill.id

    objectName: "skillDetails"
    preferredWidth: 575
    preferredHeight: 515
    title: "Skill details"
    smallTitle: true
    visible: hasSkill
    onCloseRequested: app.state.sheets.close(LumarinSheets.SkillDetails)

    RowLayout {
        spacing: 18
        Rectangle {
            implicitWidth: 77; implicitHeight: 77; radius: 21
            gradient: Gradient {
                GradientStop { position: 0; color: sheet.accent }
                GradientStop { position: 1; color: VellPalette.alpha(sheet.accent, 0.4) }
            }
            Icon { anchors.centerIn: parent; name: sheet.hasSkill ? sheet.skill.symbol : ""; size: 34; color: VellPalette.base }
        }
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Text { textFormat: Text.PlainText; text: sheet.hasSkill ? sheet.skill.name : ""; color: VellPalette.ink; font.pixelSize: 24; font.weight: Font.DemiBold; font.letterSpacing: -0.5; elide: Text.ElideRight; Layout.fillWidth: true }
            Text { textFormat: Text.PlainText; text: sheet.hasSkill ? "by " + sheet.skill.owner : ""; color: VellPalette.textAccent(sheet.accent); font.pixelSize: 12 }
        }
    }

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: sheet.hasSkill ? sheet.skill.summary : ""
        color: VellPalette.alpha(VellPalette.ink, 0.79); font.pixelSize: 13; lineHeight: 1.25; wrapMode: Text.WordWrap
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: targets.implicitHeight + 34
        radius: 16
        color: VellPalette.surface
        border.width: 1
        border.color: VellPalette.line
        ColumnLayout {
            id: targets
            x: 17; y: 17
            width: parent.width - 34
            spacing: 11
            Text { text: "Supported targets"; color: VellPalette.ink; font.pixelSize: 12; font.weight: Font.DemiBold }
            Flow {
                Layout.fillWidth: true
                spacing: 9
                Repeater {
                    model: sheet.hasSkill ? sheet.skill.agents : []
                    Rectangle {
                        id: chip
                        required property string modelData
                        implicitWidth: chipText.implicitWidth + 22
                        implicitHeight: chipText.implicitHeight + 14
                        radius: height / 2
                        color: VellPalette.dark ? Qt.rgba(1, 1, 1, 0.085) : Qt.rgba(0, 0, 0, 0.045)
                        Text { textFormat: Text.PlainText; id: chipText; anchors.centerIn: parent; text: chip.modelData; color: VellPalette.ink; font.pixelSize: 11 }
                    }
                }
            }
        }
    }

    ColumnLayout {
        spacing: 9
        Layout.fillWidth: true
        Text { text: "Before installing"; color: VellPalette.ink; font.pixelSize: 12; font.weight: Font.DemiBold }
        Text {
            Layout.fillWidth: true
            text: "Review the source and scripts before installing. Lumarin inspects the repository at one commit, shows its risk notes and content review, and proves every file by its git blob id before installing."
            color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap
        }
    }

    actions: Flow {
        Layout.fillWidth: true
        spacing: 10
        GlassPillButton {
            objectName: "saveSkill"
            text: sheet.saved ? "Saved" : "Save"
            symbol: sheet.saved ? "bookmark.fill" : "bookmark"
            onClicked: sheet.app.state.toggleSave(sheet.skill.id)
        }
        GlassPillButton {
            objectName: "copyCommand"
            text: sheet.copied ? "Command copied" : "Copy install command"
            symbol: sheet.copied ? "checkmark" : "doc.on.doc"
            onClicked: {
                Desktop.copyText(sheet.skill.command)
                sheet.app.state.copiedSkillId = sheet.skill.id
            }
        }
        GlassPillButton {
            objectName: "inspectSkill"
            kind: "prominent"
            text: "Inspect & install"; symbol: "checkmark.shield"
            onClicked: {
                const repository = sheet.skill.owner + "/" + sheet.skill.repo
                sheet.app.state.selected = null // this sheet goes first
                sheet.app.installer.startInspect(repository)
            }
        }
        GlassPillButton {
            objectName: "viewGitHub"
            kind: "prominent"
            text: "View GitHub"; symbol: "arrow.up.right"
            onClicked: Desktop.openUrl(sheet.skill.github)
        }
    }
}
