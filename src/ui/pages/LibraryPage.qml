// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// My Library: saved curated skills and saved GitHub repositories.
ColumnLayout {
    id: page

    required property LumarinApp app
    readonly property LumarinState appState: app.state
    // By name, plain case-sensitive comparison.
    readonly property GitHubRepoListModel repos: appState.savedRepoList

    spacing: 16

    Item {
        objectName: "libraryEmpty"
        visible: page.appState.visibleSkills.count === 0 && page.repos.count === 0
        Layout.fillWidth: true
        implicitHeight: 260
        GlassDepthSurface { anchors.fill: parent; radius: 23 }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: 13
            Icon { Layout.alignment: Qt.AlignHCenter; name: "bookmark"; size: 36; color: VellPalette.lavender }
            Text { Layout.alignment: Qt.AlignHCenter; text: "Every good collection starts with one find."; color: VellPalette.ink; font.pixelSize: 17; font.weight: Font.DemiBold }
            Text { Layout.alignment: Qt.AlignHCenter; text: "Save a skill or app from GitHub and it will appear here."; color: VellPalette.muted; font.pixelSize: 13 }
            GlassPillButton { Layout.alignment: Qt.AlignHCenter; Layout.topMargin: 5; text: "Explore skills"; onClicked: page.appState.page = VellPage.Discover }
        }
    }

    Text { objectName: "savedSkillsHeading"; visible: page.appState.visibleSkills.count > 0; text: "Saved Skills"; color: VellPalette.ink; font.pixelSize: 19; font.weight: Font.DemiBold }
    AdaptiveGrid {
        objectName: "savedSkillsGrid"
        visible: page.appState.visibleSkills.count > 0
        itemCount: page.appState.visibleSkills.count
        Repeater {
            model: page.appState.visibleSkills
            SkillTile { appState: page.appState; Layout.fillWidth: true }
        }
    }
    Text { objectName: "savedReposHeading"; visible: page.repos.count > 0; text: "Saved GitHub repositories"; color: VellPalette.ink; font.pixelSize: 19; font.weight: Font.DemiBold }
    AdaptiveGrid {
        visible: page.repos.count > 0
        itemCount: page.repos.count
        minimumColumnWidth: 245
        Repeater {
            model: page.repos
            RepoCard { // its required `repo` comes from the row's role of that name
                app: page.app
                isApp: repo.isApp
                Layout.fillWidth: true
            }
        }
    }
}
