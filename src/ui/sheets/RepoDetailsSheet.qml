// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// One repository before acting on it: identity, figures, labels, the kind's safety note, and Save,
// the kind's inspection and Open GitHub.
Sheet {
    id: sheet

    required property LumarinApp app
    readonly property var repo: app.state.selectedRepo
    readonly property bool hasRepo: repo !== undefined && repo !== null
    readonly property bool isApp: hasRepo ? repo.isApp : false
    readonly property bool forMac: app.state.appsFor === AppPlatform.MacOS
    readonly property bool saved: hasRepo && app.state.savedRepoList.fullNames.indexOf(repo.full_name) >= 0
    readonly property var pills: {
        if (!hasRepo)
            return []
        const list = []
        if (repo.language.length > 0)
            list.push(repo.language)
        if (repo.licenseId.length > 0 && repo.licenseId !== "NOASSERTION")
            list.push(repo.licenseId)
        list.push(!isApp ? "Inspect before installing" : forMac ? "Mac compatibility unchecked" : "Linux compatibility unchecked")
        return list
    }

    objectName: "repoDetails"
    preferredWidth: 570
    preferredHeight: 510
    title: isApp ? "App on GitHub" : "Skill repository"
    visible: hasRepo
    onCloseRequested: app.state.sheets.close(LumarinSheets.RepoDetails)

    RowLayout {
        spacing: 14
        RepoArtwork { repo: sheet.hasRepo ? sheet.repo : ({}); isApp: sheet.isApp; implicitWidth: 73; implicitHeight: 73 }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Text { textFormat: Text.PlainText; text: sheet.hasRepo ? sheet.repo.name : ""; color: VellPalette.ink; font.pixelSize: 23; font.weight: Font.DemiBold; elide: Text.ElideRight; Layout.fillWidth: true }
            Text { textFormat: Text.PlainText; text: sheet.hasRepo ? sheet.repo.full_name : ""; color: VellPalette.muted; font.pixelSize: 12 }
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "repoDescription"
        Layout.fillWidth: true
        text: !sheet.hasRepo ? "" : sheet.repo.hasDescription ? sheet.repo.description : "An open-source project hosted on GitHub."
        color: VellPalette.ink; font.pixelSize: 13; wrapMode: Text.WordWrap; maximumLineCount: 3; elide: Text.ElideRight
    }

    // A positioner, not a layout: its rows come and go with the repository, and a Qt 6.4 layout
    // resized before it has dropped deleted rows reads them.
    Row {
        spacing: 26
        Repeater {
            model: sheet.hasRepo ? [{ value: sheet.repo.prettyStars, label: "Stars", symbol: "star" },
                                    { value: String(sheet.repo.forks_count), label: "Forks", symbol: "arrow.triangle.branch" },
                                    { value: sheet.repo.updateText, label: "Activity", symbol: "clock" }] : []
            ColumnLayout {
                id: figure
                required property var modelData
                spacing: 3
                Text { textFormat: Text.PlainText; text: figure.modelData.value; color: VellPalette.ink; font.pixelSize: 17; font.weight: Font.DemiBold }
                RowLayout {
                    spacing: 5
                    Icon { name: figure.modelData.symbol; size: 11; color: VellPalette.muted }
                    Text { textFormat: Text.PlainText; text: figure.modelData.label; color: VellPalette.muted; font.pixelSize: 11 }
                }
            }
        }
    }

    Flow {
        objectName: "repoPills"
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: sheet.pills
            Rectangle {
                id: pill
                required property string modelData
                implicitWidth: pillText.implicitWidth + 20
                implicitHeight: 24
                radius: 12
                color: VellPalette.alpha(VellPalette.lavender, 0.1)
                border.width: 1
                border.color: VellPalette.alpha(VellPalette.lavender, 0.25)
                Text { textFormat: Text.PlainText; id: pillText; anchors.centerIn: parent; text: pill.modelData; color: VellPalette.lavender; font.pixelSize: 11; font.weight: Font.Medium }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: note.implicitHeight + 24
        radius: 14
        color: VellPalette.tintSurface
        ColumnLayout {
            id: note
            x: 12; y: 12
            width: parent.width - 24
            spacing: 5
            Text { text: "Before you install"; color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: VellPalette.muted
                font.pixelSize: 12
                text: sheet.isApp
                      ? (sheet.forMac
                         ? "Lumarin checks published GitHub release assets before downloading. It never runs installers or bypasses macOS Gatekeeper. Verify the developer and compatibility before opening a package."
                         : "Lumarin checks published GitHub release assets before downloading. It never runs installers or packages. Verify the developer and compatibility before opening a package.")
                      : "Lumarin checks SKILL.md, file paths, file types and GitHub blobs before copying skill files. It never executes downloaded scripts. Review all source carefully."
            }
        }
    }

    actions: RowLayout {
        Layout.fillWidth: true
        spacing: 8
        GlassPillButton {
            objectName: "saveRepo"
            text: sheet.saved ? "Saved" : "Save"
            symbol: sheet.saved ? "bookmark.fill" : "bookmark"
            onClicked: sheet.app.state.toggleRepoSave(sheet.repo)
        }
        Item { Layout.fillWidth: true }
        GlassPillButton {
            objectName: "inspectRepo"
            text: sheet.isApp ? "Inspect release" : "Inspect & install"
            symbol: "checkmark.shield"
            onClicked: {
                const repository = sheet.repo.full_name
                const isApp = sheet.isApp // read before the selection, and with it the kind, is cleared
                sheet.app.state.selectedRepo = null // this sheet goes first
                if (isApp)
                    sheet.app.downloads.startInspect(repository)
                else
                    sheet.app.installer.startInspect(repository)
            }
        }
        GlassPillButton {
            objectName: "openGitHub"
            text: "Open GitHub"
            symbol: "arrow.up.right"
            kind: "prominent"
            onClicked: Desktop.openUrl(sheet.repo.html_url)
        }
    }
}
