import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A curated skill: its summary, agents, install command, and the reviewed install.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property var skill: app.state.selected

    width: 540
    height: 420
    title: skill ? skill.name : ""
    symbol: skill ? skill.symbol : ""
    visible: skill !== undefined && skill !== null
    onCloseRequested: app.state.selected = null

    Text { text: sheet.skill ? sheet.skill.owner + "/" + sheet.skill.repo : ""; color: VellPalette.muted; font.pixelSize: 12 }
    Text { Layout.fillWidth: true; text: sheet.skill ? sheet.skill.summary : ""; color: VellPalette.ink; font.pixelSize: 14; wrapMode: Text.WordWrap }
    Text { text: sheet.skill ? "For " + sheet.skill.agents.join(", ") : ""; color: VellPalette.muted; font.pixelSize: 12 }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: command.implicitHeight + 20
        radius: 12
        color: VellPalette.tintSurface
        TextEdit { id: command; anchors.fill: parent; anchors.margins: 10; anchors.rightMargin: 110; text: sheet.skill ? sheet.skill.command : ""; readOnly: true; selectByMouse: true; wrapMode: TextEdit.WrapAnywhere; color: VellPalette.ink; font.family: "monospace"; font.pixelSize: 12 }
        GlassPillButton {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool copied: !!sheet.skill && sheet.app.state.copiedSkillId === sheet.skill.id
            text: copied ? "Command copied" : "Copy"
            symbol: copied ? "checkmark" : "doc.on.doc"
            onClicked: { Desktop.copyText(sheet.skill.command); sheet.app.state.copiedSkillId = sheet.skill.id }
        }
    }
    Item { Layout.fillHeight: true }
    RowLayout {
        Layout.fillWidth: true
        GlassPillButton {
            text: sheet.skill && sheet.app.state.saved.indexOf(sheet.skill.id) >= 0 ? "Saved" : "Save"
            symbol: "bookmark"
            onClicked: sheet.app.state.toggleSave(sheet.skill.id)
        }
        Item { Layout.fillWidth: true }
        GlassPillButton { text: "Open GitHub"; symbol: "arrow.up.right"; onClicked: Desktop.openUrl(sheet.skill.github) }
        GlassPillButton {
            text: "Install"; symbol: "arrow.down.to.line.compact"
            onClicked: {
                const repository = sheet.skill.owner + "/" + sheet.skill.repo
                sheet.app.state.selected = null
                sheet.app.installer.startInspect(repository, sheet.app.account.currentToken())
            }
        }
    }
}
