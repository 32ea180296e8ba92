// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import QtQuick.Dialogs
import Lumarin

// The skills Lumarin installed for the user, each with what the last update check found, Update where
// there is one, Reveal and a confirmed, tamper-evident Remove; then each project folder the user added,
// its locked skills with their states and a reviewed Restore; below them the skills other tools
// installed, with Reveal only.
ColumnLayout {
    id: panel

    required property LumarinApp app
    readonly property var skills: app.installedSkills
    readonly property var updater: app.updater
    readonly property var projects: app.projects
    readonly property bool confirming: updater.pendingRemoval !== undefined && updater.pendingRemoval !== null

    spacing: 14

    // In a layout a text that does not fill its width never shrinks either: the texts that can wrap or
    // elide fill, so the buttons beside them stay in the window at its smallest.
    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text { text: "Managed skills"; color: VellPalette.ink; font.pixelSize: 19; font.weight: Font.DemiBold }
            Text { Layout.fillWidth: true; wrapMode: Text.WordWrap; text: "Installed by Lumarin. Nothing here runs automatically."; color: VellPalette.muted; font.pixelSize: 13 }
            Text { objectName: "forYou"; text: "For you"; color: VellPalette.muted; font.pixelSize: 12; font.weight: Font.DemiBold; Layout.topMargin: 6 }
        }
        Text {
            objectName: "lastChecked"
            visible: panel.updater.installed.count > 0
            textFormat: Text.PlainText
            text: panel.updater.checking ? "Checking…" : panel.updater.lastCheckedText
            color: VellPalette.muted; font.pixelSize: 12
        }
        GlassPillButton {
            objectName: "checkForUpdates"
            visible: panel.updater.installed.count > 0
            text: "Check for updates"
            busy: panel.updater.checking
            enabled: !panel.updater.checking
            onClicked: panel.updater.startCheck()
        }
        GlassPillButton { objectName: "refreshInstalled"; text: "Refresh"; symbol: "arrow.clockwise"; onClicked: panel.skills.reload() }
    }

    // The record of installed skills can't be read: nothing changes a skill until the user chooses to
    // keep it aside and start a new list.
    Item {
        objectName: "manifestProblem"
        visible: panel.skills.manifestProblem.length > 0
        Layout.fillWidth: true
        implicitHeight: problemRow.implicitHeight + 28
        GlassDepthSurface { anchors.fill: parent; radius: 18 }
        RowLayout {
            id: problemRow
            anchors.fill: parent
            anchors.margins: 14
            spacing: 12
            Icon { name: "exclamationmark.triangle"; size: 20; color: VellPalette.peach; Layout.alignment: Qt.AlignTop }
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: panel.skills.manifestProblem
                color: VellPalette.ink; font.pixelSize: 13; wrapMode: Text.Wrap
            }
            GlassPillButton {
                objectName: "repairManifest"
                text: "Start a new list"
                onClicked: panel.updater.repairManifest()
            }
        }
    }

    Item {
        objectName: "installedEmpty"
        visible: panel.updater.installed.count === 0 && panel.skills.manifestProblem.length === 0
        Layout.fillWidth: true
        implicitHeight: 210
        GlassDepthSurface { anchors.fill: parent; radius: 23 }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 10
            Icon { Layout.alignment: Qt.AlignHCenter; name: "shippingbox"; size: 34; color: VellPalette.lavender }
            Text { Layout.alignment: Qt.AlignHCenter; text: "Your managed skills will appear here."; color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold }
            Text { Layout.alignment: Qt.AlignHCenter; text: "Browse Skills, inspect a package, and install it for your chosen agents."; color: VellPalette.muted; font.pixelSize: 13 }
        }
    }

    Repeater {
        model: panel.updater.installed
        Item {
            id: row
            required property var record
            required property int status
            required property int tone
            required property string statusText
            required property string statusDetail
            required property int index
            readonly property bool hasStatus: status !== InstalledSkillListModel.Unchecked
            objectName: "installed-" + index
            Layout.fillWidth: true
            implicitHeight: 82
            GlassDepthSurface { anchors.fill: parent; radius: 18 }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 14
                spacing: 12
                Icon { name: "checkmark.shield.fill"; size: 22; color: VellPalette.aqua }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Text { textFormat: Text.PlainText; Layout.maximumWidth: implicitWidth; Layout.fillWidth: true; elide: Text.ElideRight; text: row.record.skillName; color: VellPalette.ink; font.pixelSize: 14; font.weight: Font.DemiBold }
                        Rectangle {
                            id: pill
                            objectName: "updateStatus"
                            readonly property color tone: VellPalette.tone(row.tone)
                            visible: row.hasStatus
                            implicitWidth: statusText.implicitWidth + 14; implicitHeight: 19; radius: 9.5
                            color: VellPalette.alpha(tone, 0.13)
                            Text {
                                id: statusText
                                objectName: "updateStatusText"
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: row.statusText
                                color: VellPalette.textAccent(pill.tone); font.pixelSize: 10; font.weight: Font.DemiBold
                            }
                            HoverHandler { id: statusHover }
                            ToolTip.visible: statusHover.hovered && row.statusDetail.length > 0
                            ToolTip.text: row.statusDetail
                        }
                    }
                    Text { textFormat: Text.PlainText; Layout.fillWidth: true; elide: Text.ElideRight; text: row.record.repository + " • " + row.record.target; color: VellPalette.muted; font.pixelSize: 12 }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: row.record.displayDirectory
                        color: VellPalette.muted; font.pixelSize: 11; font.family: "monospace"; elide: Text.ElideMiddle
                    }
                }
                GlassPillButton {
                    objectName: "update"
                    visible: row.status === InstalledSkillListModel.UpdateAvailable
                    enabled: panel.skills.manifestProblem.length === 0
                    text: "Update"; symbol: "arrow.down.to.line.compact"
                    onClicked: panel.app.updateReview.startReview(row.record.id)
                }
                GlassNavigationButton {
                    symbol: "folder"
                    ToolTip.text: "Reveal installed files"
                    onClicked: Desktop.revealFile(row.record.directory)
                }
                GlassPillButton {
                    objectName: "remove"
                    enabled: panel.skills.manifestProblem.length === 0
                    text: "Remove"; symbol: "trash"; labelColor: VellPalette.destructive
                    onClicked: panel.updater.pendingRemoval = row.record
                }
            }
        }
    }

    OutcomeMessage {
        objectName: "installedMessage"
        failure: panel.updater.status.error.length > 0
        text: failure ? panel.updater.status.error : panel.updater.status.note
        pixelSize: 13
    }
    OutcomeMessage {
        objectName: "updateMessage"
        failure: panel.app.updateReview.status.error.length > 0 && !panel.app.updateReview.showingReview
        text: failure ? panel.app.updateReview.status.error : panel.app.updateReview.status.note
        pixelSize: 13
    }

    // Each project folder the user added: the skills its lumarin.lock.json names, as they are here.
    Repeater {
        model: panel.projects.projects
        ColumnLayout {
            id: project
            required property ProjectSkillListModel modelData
            required property int index
            objectName: "project-" + index
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Icon { name: "folder"; size: 18; color: VellPalette.lavender }
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: project.modelData.title
                    color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold; elide: Text.ElideMiddle
                }
                GlassPillButton {
                    objectName: "restoreProject"
                    visible: project.modelData.restorable
                    enabled: panel.skills.manifestProblem.length === 0 && !panel.projects.status.busy
                    text: "Restore"; symbol: "arrow.down.to.line.compact"
                    onClicked: panel.projects.startRestoreReview(project.modelData.folder)
                }
                GlassNavigationButton {
                    symbol: "arrow.clockwise"
                    ToolTip.text: "Read the lock again"
                    Accessible.name: "Refresh " + project.modelData.title
                    onClicked: project.modelData.reload()
                }
                GlassNavigationButton {
                    symbol: "xmark"
                    ToolTip.text: "Stop listing this folder"
                    Accessible.name: "Stop listing " + project.modelData.title
                    onClicked: panel.projects.removeFolder(project.modelData.folder)
                }
            }
            Text {
                objectName: "projectProblem"
                visible: project.modelData.problem.length > 0
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: project.modelData.problem
                color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.Wrap
            }
            Repeater {
                model: project.modelData
                Item {
                    id: locked
                    required property string name
                    required property string agent
                    required property int state
                    required property int tone
                    required property string stateText
                    required property string detail
                    required property string path
                    required property string displayPath
                    required property var record
                    required property int index
                    readonly property bool ours: record !== undefined && record !== null
                    objectName: "locked-" + index
                    Layout.fillWidth: true
                    implicitHeight: 72
                    GlassDepthSurface { anchors.fill: parent; radius: 18 }
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 12
                        Icon { name: "shippingbox"; size: 20; color: locked.ours ? VellPalette.aqua : VellPalette.muted }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                Text { textFormat: Text.PlainText; Layout.maximumWidth: implicitWidth; Layout.fillWidth: true; elide: Text.ElideRight; text: locked.name; color: VellPalette.ink; font.pixelSize: 14; font.weight: Font.DemiBold }
                                Rectangle {
                                    id: lockedPill
                                    objectName: "lockState"
                                    readonly property color tone: VellPalette.tone(locked.tone)
                                    implicitWidth: lockedText.implicitWidth + 14; implicitHeight: 19; radius: 9.5
                                    color: VellPalette.alpha(tone, 0.13)
                                    Text {
                                        id: lockedText
                                        anchors.centerIn: parent
                                        textFormat: Text.PlainText
                                        text: locked.stateText
                                        color: VellPalette.textAccent(lockedPill.tone); font.pixelSize: 10; font.weight: Font.DemiBold
                                    }
                                    HoverHandler { id: lockedHover }
                                    ToolTip.visible: lockedHover.hovered && locked.detail.length > 0
                                    ToolTip.text: locked.detail
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: locked.agent + " • " + locked.displayPath
                                color: VellPalette.muted; font.pixelSize: 11; elide: Text.ElideMiddle
                            }
                        }
                        GlassPillButton {
                            objectName: "reviewOnDisk"
                            visible: locked.state !== ProjectSkillListModel.MissingHere
                            text: "Review"; symbol: "shield.lefthalf.filled"
                            enabled: !panel.projects.status.busy
                            onClicked: panel.projects.startFolderReview(locked.path)
                        }
                        GlassNavigationButton {
                            visible: locked.state !== ProjectSkillListModel.MissingHere
                            symbol: "folder"
                            ToolTip.text: "Reveal in Files"
                            Accessible.name: "Reveal " + locked.name
                            onClicked: Desktop.revealFile(locked.path)
                        }
                        GlassPillButton {
                            visible: locked.ours
                            enabled: panel.skills.manifestProblem.length === 0
                            text: "Remove"; symbol: "trash"; labelColor: VellPalette.destructive
                            onClicked: panel.updater.pendingRemoval = locked.record
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        spacing: 10
        GlassPillButton {
            objectName: "addProjectFolder"
            text: "Add project folder…"; symbol: "folder"
            onClicked: folderDialog.open()
        }
        Text {
            Layout.fillWidth: true
            text: "Skills in a project's .claude, .agents and .cursor folders, restored exactly from its lumarin.lock.json."
            color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap
        }
    }
    OutcomeMessage {
        objectName: "projectMessage"
        failure: panel.projects.status.error.length > 0 && !panel.projects.showingReview
        text: failure ? panel.projects.status.error : ""
        pixelSize: 13
    }
    FolderDialog {
        id: folderDialog
        title: "Add project folder"
        onAccepted: panel.projects.addFolder(selectedFolder)
    }

    RecordedAppsSection { Layout.fillWidth: true; apps: panel.app.downloads.apps }

    // Skills other tools put into the agent folders: shown, revealed, never removed.
    ColumnLayout {
        objectName: "otherSkills"
        visible: panel.skills.otherSkillList.count > 0 || panel.skills.inventoryNote.length > 0
        Layout.fillWidth: true
        Layout.topMargin: 18
        spacing: 10

        ColumnLayout {
            spacing: 4
            Text { text: "Other skills on this computer"; color: VellPalette.ink; font.pixelSize: 19; font.weight: Font.DemiBold }
            Text { text: "Installed by other tools. Lumarin shows them and never changes them."; color: VellPalette.muted; font.pixelSize: 13 }
        }
        Binding { target: panel.skills.otherSkillList; property: "filter"; value: panel.app.state.search }
        Repeater {
            model: panel.skills.otherSkillList
            Item {
                id: other
                required property var skill
                required property bool matches
                required property int index
                objectName: "other-" + index
                visible: matches
                Layout.fillWidth: true
                implicitHeight: 68
                GlassDepthSurface { anchors.fill: parent; radius: 18 }
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 12
                    Icon { name: "shippingbox"; size: 20; color: VellPalette.muted }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        RowLayout {
                            spacing: 6
                            Text { textFormat: Text.PlainText; text: other.skill.name; color: VellPalette.ink; font.pixelSize: 14; font.weight: Font.DemiBold }
                            Icon {
                                objectName: "linkMarker"
                                visible: other.skill.isLink
                                name: "link"; size: 12; color: VellPalette.lavender
                                HoverHandler { id: linkHover }
                                ToolTip.visible: linkHover.hovered
                                ToolTip.text: "A link to " + other.skill.linkTarget
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: (other.skill.readable ? "" : other.skill.description + " • ") + other.skill.agent + " • " + other.skill.source
                            color: other.skill.readable ? VellPalette.muted : VellPalette.peach
                            font.pixelSize: 12; elide: Text.ElideRight
                        }
                    }
                    GlassNavigationButton {
                        symbol: "folder"
                        ToolTip.text: "Reveal in Files"
                        Accessible.name: "Reveal " + other.skill.name
                        onClicked: Desktop.revealFile(other.skill.path)
                    }
                }
            }
        }
        Text {
            objectName: "inventoryNote"
            visible: text.length > 0
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: panel.skills.inventoryNote
            color: VellPalette.muted; font.pixelSize: 12; wrapMode: Text.WordWrap
        }
    }

    // The confirmation: Remove deletes (if unchanged); Cancel or any other dismissal clears the request.
    Popup {
        id: confirm
        objectName: "removeConfirmation"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 380
        modal: true
        dim: true
        padding: 22
        visible: panel.confirming
        onClosed: panel.updater.pendingRemoval = null
        background: Rectangle { radius: 18; color: VellPalette.popupSurface; border.width: 1; border.color: VellPalette.line }
        contentItem: ColumnLayout {
            spacing: 10
            Text {
                objectName: "removalTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                // Names what goes: the skill and the folder it is removed from.
                text: panel.confirming ? "Remove " + panel.updater.pendingRemoval.skillName + "?" : "Remove managed skill?"
                color: VellPalette.ink; font.pixelSize: 16; font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                visible: panel.confirming
                textFormat: Text.PlainText
                text: panel.confirming ? panel.updater.pendingRemoval.displayDirectory : ""
                color: VellPalette.muted; font.pixelSize: 12; elide: Text.ElideMiddle
            }
            Text {
                Layout.fillWidth: true
                text: "Lumarin will remove only files it installed, and will refuse to delete a skill if you've edited its files."
                color: VellPalette.muted; font.pixelSize: 13; wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.topMargin: 8
                spacing: 8
                Item { Layout.fillWidth: true }
                GlassPillButton { objectName: "cancelRemoval"; text: "Cancel"; onClicked: confirm.close() }
                GlassPillButton {
                    objectName: "confirmRemoval"
                    text: "Remove"; symbol: "trash"; labelColor: VellPalette.destructive
                    onClicked: {
                        if (panel.confirming)
                            panel.updater.remove(panel.updater.pendingRemoval)
                        confirm.close()
                    }
                }
            }
        }
    }
}
