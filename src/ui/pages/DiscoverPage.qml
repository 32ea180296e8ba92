// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Lumarin

// The front page: hero, category strip, featured skills, popular apps and the safety note.
ColumnLayout {
    id: landing

    required property LumarinApp app
    readonly property LumarinState appState: app.state
    readonly property var categories: [
        { title: "AI Agents", symbol: "sparkles", color: Qt.rgba(0.62, 0.42, 0.99, 1), page: VellPage.Discover, filter: "All" },
        { title: "Development", symbol: "chevron.left.forwardslash.chevron.right", color: Qt.rgba(0.27, 0.60, 1.00, 1), page: VellPage.Discover, filter: "Development" },
        { title: "Design", symbol: "paintbrush.pointed.fill", color: Qt.rgba(0.86, 0.35, 0.69, 1), page: VellPage.Discover, filter: "Design" },
        { title: "Data", symbol: "cylinder.split.1x2.fill", color: Qt.rgba(0.21, 0.68, 0.46, 1), page: VellPage.Discover, filter: "All" },
        { title: "Productivity", symbol: "paperplane.fill", color: Qt.rgba(0.96, 0.53, 0.19, 1), page: VellPage.Discover, filter: "Productivity" },
        { title: "Utilities", symbol: "wrench.and.screwdriver.fill", color: Qt.rgba(0.28, 0.64, 0.93, 1), page: VellPage.Apps, filter: "All" },
        { title: "All Categories", symbol: "square.grid.2x2.fill", color: Qt.rgba(0.46, 0.51, 0.70, 1), page: VellPage.Discover, filter: "All" }
    ]

    spacing: 27

    // Hero: a bright periwinkle-to-lilac banner; drawn ridges stand in for the photograph and, like it,
    // fade in from the left at about half strength.
    Item {
        Layout.fillWidth: true
        implicitHeight: 260
        SoftShadow {
            anchors.fill: hero
            radius: hero.radius
            offsetY: 8
            spread: 16
            strength: VellPalette.dark ? 0.24 : 0.09
        }
        Rectangle {
            id: hero
            anchors.fill: parent
            radius: 24
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0.38, 0.46, 0.72, 1) }
                GradientStop { position: 0.5; color: Qt.rgba(0.54, 0.54, 0.79, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.75, 0.65, 0.85, 1) }
            }
            Shape {
                anchors.fill: parent
                opacity: 0.54
                ShapePath {
                    strokeColor: "transparent"
                    fillColor: Qt.rgba(0.42, 0.44, 0.72, 0.8)
                    startX: hero.width * 0.18; startY: hero.height * 0.7
                    PathLine { x: hero.width * 0.4; y: hero.height * 0.46 }
                    PathLine { x: hero.width * 0.55; y: hero.height * 0.6 }
                    PathLine { x: hero.width * 0.74; y: hero.height * 0.3 }
                    PathLine { x: hero.width * 0.9; y: hero.height * 0.5 }
                    PathLine { x: hero.width; y: hero.height * 0.42 }
                    PathLine { x: hero.width; y: hero.height - hero.radius }
                    // The bottom edge follows the hero's rounded corners.
                    PathArc { x: hero.width - hero.radius; y: hero.height; radiusX: hero.radius; radiusY: hero.radius }
                    PathLine { x: hero.width * 0.18; y: hero.height }
                }
                ShapePath {
                    strokeColor: "transparent"
                    fillColor: Qt.rgba(0.3, 0.31, 0.6, 0.8)
                    startX: hero.width * 0.18; startY: hero.height * 0.88
                    PathLine { x: hero.width * 0.45; y: hero.height * 0.68 }
                    PathLine { x: hero.width * 0.66; y: hero.height * 0.8 }
                    PathLine { x: hero.width * 0.84; y: hero.height * 0.62 }
                    PathLine { x: hero.width; y: hero.height * 0.78 }
                    PathLine { x: hero.width; y: hero.height - hero.radius }
                    PathArc { x: hero.width - hero.radius; y: hero.height; radiusX: hero.radius; radiusY: hero.radius }
                    PathLine { x: hero.width * 0.18; y: hero.height }
                }
            }
            Rectangle { // keeps the text side calm and deep enough for white text at 4.5:1, at any width
                anchors.fill: parent
                radius: hero.radius
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(0.30, 0.35, 0.64, 0.9) }
                    GradientStop { position: 0.45; color: Qt.rgba(0.35, 0.36, 0.65, 0.88) }
                    GradientStop { position: 0.66; color: Qt.rgba(0.36, 0.37, 0.66, 0.78) }
                    GradientStop { position: 0.9; color: "transparent" }
                }
            }
            Rectangle { // border
                anchors.fill: parent
                radius: hero.radius
                color: "transparent"
                border.width: 1.1
                border.color: Qt.rgba(1, 1, 1, 0.58)
            }
            ColumnLayout {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 36
                spacing: 13
                Text {
                    text: "Beautiful work begins\nwith better tools."
                    color: "white"; font.pixelSize: 33; font.bold: true; font.letterSpacing: -0.9
                }
                Text {
                    objectName: "heroSubtitle"
                    text: "Discover and install the best agent skills and\nopen-source apps from GitHub."
                    color: "white"; font.pixelSize: 15; font.weight: Font.Medium
                }
                RowLayout {
                    Layout.topMargin: 6
                    spacing: 10
                    GlassPillButton {
                        kind: "heroPrimary"; text: "Explore Skills"; symbol: "sparkles"; fontSize: 11.5
                        labelColor: Qt.rgba(0.22, 0.25, 0.51, 1)
                        onClicked: landing.appState.page = VellPage.Discover
                    }
                    GlassPillButton {
                        kind: "heroSecondary"; text: "Browse Apps"; symbol: "app.badge"; fontSize: 11.5
                        labelColor: "white"
                        onClicked: landing.appState.page = VellPage.Apps
                    }
                }
            }
        }
    }

    // Category strip.
    Item {
        Layout.fillWidth: true
        implicitHeight: 93
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: landing.categories
                AbstractButton {
                    id: tile
                    required property var modelData
                    objectName: "category-" + modelData.title
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Accessible.name: "Browse " + modelData.title
                    background: Item { FocusRing { control: tile; controlRadius: 16 } }
                    onClicked: {
                        landing.appState.page = modelData.page
                        landing.appState.category = modelData.filter
                        landing.appState.skillsMode = modelData.filter === "All" ? "GitHub" : "Featured"
                    }
                    contentItem: ColumnLayout {
                        spacing: 10
                        CategoryArtwork { Layout.alignment: Qt.AlignHCenter; symbol: tile.modelData.symbol; accent: tile.modelData.color; size: 61 }
                        Text {
                            textFormat: Text.PlainText
                            Layout.alignment: Qt.AlignHCenter
                            Layout.maximumWidth: tile.width - 8
                            text: tile.modelData.title; color: VellPalette.ink; font.pixelSize: 11; font.weight: Font.Medium
                            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 8; elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }

    SectionHeader {
        objectName: "featuredHeader"
        title: "Featured Skills"
        subtitle: "Handpicked tools for more capable AI agents."
        onViewAll: { landing.appState.page = VellPage.Discover; landing.appState.skillsMode = "Featured"; landing.appState.category = "All" }
    }
    AdaptiveGrid {
        minimumColumnWidth: 190
        maximumColumns: 3
        columnSpacing: 13
        rowSpacing: 13
        Repeater {
            model: CuratedCatalog.featuredSkills
            SkillCard { required property var modelData; skill: modelData; app: landing.app; Layout.fillWidth: true }
        }
    }

    SectionHeader {
        objectName: "appsHeader"
        title: "Popular Apps"
        subtitle: landing.app.state.appsFor === AppPlatform.MacOS ? "Independent Mac software, discovered on GitHub." : "Independent Linux software, discovered on GitHub."
        onViewAll: landing.appState.page = VellPage.Apps
    }
    AdaptiveGrid {
        // An app card needs room for its icon beside the text and the Get button: two columns at the
        // smallest window rather than three cramped ones.
        minimumColumnWidth: 260
        maximumColumns: 3
        columnSpacing: 13
        rowSpacing: 13
        Repeater {
            model: CuratedCatalog.apps(landing.app.state.appsFor)
            ShowcaseAppCard { required property var modelData; showcase: modelData; app: landing.app; Layout.fillWidth: true }
        }
    }

    RowLayout {
        spacing: 7
        Icon { name: "checkmark.shield"; size: 13; color: VellPalette.muted }
        Text { text: "Install requests always open a source and security review before making changes."; color: VellPalette.muted; font.pixelSize: 12 }
    }
}
