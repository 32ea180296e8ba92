// SPDX-License-Identifier: MIT

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// Skills: the GitHub catalog, or the curated picks filtered by category and search.
ColumnLayout {
    id: page

    required property LumarinApp app
    readonly property LumarinState appState: app.state

    spacing: 20

    // The mode switch: two segments in a capsule, the chosen one raised.
    Rectangle {
        implicitWidth: 326
        implicitHeight: 36
        radius: height / 2
        // The track stays visible on the light page: a deeper tint and a hairline.
        color: VellPalette.dark ? VellPalette.tintSurface : Qt.rgba(0.80, 0.84, 0.93, 0.85)
        border.width: 1
        border.color: VellPalette.line
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Browse skills"
        RowLayout {
            anchors.fill: parent
            anchors.margins: 3
            spacing: 0
            Repeater {
                model: [{ label: "Explore GitHub", symbol: "globe.americas", value: "GitHub" },
                        { label: "Featured skills", symbol: "sparkles", value: "Featured" }]
                AbstractButton {
                    id: segment
                    required property var modelData
                    readonly property bool chosen: page.appState.skillsMode === modelData.value // qmllint disable unqualified
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    onClicked: page.appState.skillsMode = modelData.value // qmllint disable unqualified
                    background: Rectangle {
                        radius: height / 2
                        color: segment.chosen ? (VellPalette.dark ? Qt.rgba(1, 1, 1, 0.14) : "white") : "transparent"
                    }
                    contentItem: Item {
                        Row {
                            spacing: 6
                            anchors.centerIn: parent
                            Icon { name: segment.modelData.symbol; size: 13; color: segment.chosen ? VellPalette.lavender : VellPalette.muted; anchors.verticalCenter: parent.verticalCenter }
                            Text { textFormat: Text.PlainText; text: segment.modelData.label; color: VellPalette.ink; font.pixelSize: 12; font.weight: segment.chosen ? Font.DemiBold : Font.Normal; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                }
            }
        }
    }

    Loader {
        Layout.fillWidth: true
        sourceComponent: page.appState.skillsMode === "GitHub" ? catalogComponent : picksComponent
    }

    Component {
        id: catalogComponent
        CatalogView { app: page.app; kind: GitHubContentKind.Skills } // qmllint disable unqualified
    }
    Component {
        id: picksComponent
        ColumnLayout {
            spacing: 16
            RowLayout {
                Layout.fillWidth: true
                Text { text: "Editor's picks"; color: VellPalette.ink; font.pixelSize: 20; font.weight: Font.DemiBold }
                Item { Layout.fillWidth: true }
                ChoiceButton {
                    objectName: "categoryPicker"
                    implicitHeight: 32
                    leftPadding: 13; rightPadding: 13
                    // Closed, "All" alone would not say of what.
                    choices: CuratedCatalog.categories.map(c => ({ label: c, value: c, closedLabel: c === "All" ? "All categories" : c })) // qmllint disable type
                    current: page.appState.category // qmllint disable unqualified
                    onChosen: value => page.appState.category = value
                }
            }
            AdaptiveGrid {
                itemCount: page.appState.visibleSkills.count // qmllint disable unqualified
                minimumColumnWidth: 235
                Repeater {
                    model: page.appState.visibleSkills // qmllint disable unqualified
                    SkillTile { appState: page.appState; Layout.fillWidth: true } // qmllint disable unqualified
                }
            }
        }
    }
}
