pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// Skills: the GitHub catalog, or the curated picks filtered by category and search.
ColumnLayout {
    id: page

    required property LumarinApp app
    readonly property var appState: app.state

    spacing: 20

    TabBar {
        id: mode
        implicitWidth: 326
        currentIndex: page.appState.skillsMode === "GitHub" ? 0 : 1
        background: Rectangle { radius: 10; color: VellPalette.tintSurface }
        TabButton { text: "Explore GitHub"; onClicked: page.appState.skillsMode = "GitHub" }
        TabButton { text: "Featured skills"; onClicked: page.appState.skillsMode = "Featured" }
    }

    Loader {
        Layout.fillWidth: true
        sourceComponent: page.appState.skillsMode === "GitHub" ? catalogComponent : picksComponent
    }

    Component {
        id: catalogComponent
        CatalogView { app: page.app; kind: GitHubContentKind.Skills }
    }
    Component {
        id: picksComponent
        ColumnLayout {
            spacing: 16
            RowLayout {
                Layout.fillWidth: true
                Text { text: "Editor's picks"; color: VellPalette.ink; font.pixelSize: 20; font.weight: Font.DemiBold }
                Item { Layout.fillWidth: true }
                ComboBox {
                    implicitWidth: 170
                    model: ["All", "Design", "Development", "Automation", "Productivity"]
                    displayText: page.appState.category === "All" ? "All categories" : page.appState.category
                    onActivated: index => page.appState.category = model[index]
                }
            }
            AdaptiveGrid {
                minimumColumnWidth: 229
                Repeater {
                    model: page.appState.visible
                    SkillCard { required property var modelData; skill: modelData; app: page.app; Layout.fillWidth: true }
                }
            }
        }
    }
}
