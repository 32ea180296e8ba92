// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// The live GitHub catalog of one kind: header, status, error line, cards and "Show more from GitHub".
ColumnLayout {
    id: view

    required property LumarinApp app
    required property int kind
    readonly property bool isApps: kind === GitHubContentKind.Apps
    readonly property bool forLinux: app.state.appsFor === AppPlatform.Linux

    spacing: 18

    GitHubCatalogModel { id: catalog; platform: view.app.state.appsFor; account: view.app.account }

    Component.onCompleted: catalog.refresh(kind, app.state.search, false)
    Connections {
        target: view.app.state
        function onSearchChanged() { catalog.schedule(view.kind, view.app.state.search) }
        function onAppsForChanged() {
            if (view.isApps)
                catalog.refresh(view.kind, view.app.state.search, false)
        }
    }
    Connections {
        target: view.app.account
        function onProfileChanged() { catalog.refresh(view.kind, view.app.state.search, false) }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Icon { name: "globe.americas.fill"; size: 20; color: VellPalette.lavender; Layout.alignment: Qt.AlignTop; Layout.topMargin: 2 }
        ColumnLayout {
            spacing: 4
            Text { textFormat: Text.PlainText; text: catalog.title(view.kind, catalog.platform); color: VellPalette.ink; font.pixelSize: 19; font.weight: Font.DemiBold }
            Text {
                textFormat: Text.PlainText
                text: catalog.subtitle(view.kind, catalog.platform)
                color: VellPalette.muted; font.pixelSize: 13
            }
        }
        Item { Layout.fillWidth: true }
        Spinner { running: catalog.status.busy; visible: catalog.status.busy; implicitWidth: 20; implicitHeight: 20 }
        Button {
            objectName: "refreshButton"
            implicitWidth: 27; implicitHeight: 27
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Refresh GitHub results"
            onClicked: catalog.refresh(view.kind, view.app.state.search, true)
            background: Rectangle { radius: 8; color: VellPalette.surface; border.width: 1; border.color: VellPalette.line }
            contentItem: Item { Icon { anchors.centerIn: parent; name: "arrow.clockwise"; size: 13; color: VellPalette.ink } }
        }
    }

    RowLayout {
        spacing: 10
        Rectangle {
            implicitWidth: live.implicitWidth + 26; implicitHeight: 22; radius: 11
            color: VellPalette.alpha(VellPalette.lavender, 0.1)
            Rectangle { x: 9; anchors.verticalCenter: parent.verticalCenter; width: 6; height: 6; radius: 3; color: VellPalette.aqua }
            Text { id: live; x: 19; anchors.verticalCenter: parent.verticalCenter; text: "LIVE GITHUB"; color: VellPalette.lavender; font.pixelSize: 10; font.weight: Font.DemiBold; font.letterSpacing: 0.6 }
        }
        Text {
            textFormat: Text.PlainText
            visible: catalog.total >= 1 // qmllint disable type
            text: Number(catalog.total).toLocaleString(Qt.locale(), "f", 0) + " matching repositories" // qmllint disable type
            color: VellPalette.muted; font.pixelSize: 12
        }
        ChoiceButton {
            objectName: "sortButton"
            choices: catalog.sortChoices.map(label => ({ label: label, value: label })) // qmllint disable type
            current: catalog.sort
            onChosen: value => catalog.changeSort(value)
        }
    }

    OutcomeMessage { failure: true; text: catalog.status.error; pixelSize: 13 }

    AdaptiveGrid {
        visible: catalog.list.count > 0
        itemCount: catalog.list.count
        minimumColumnWidth: 245
        maximumColumnWidth: 430
        Repeater {
            model: catalog.list
            RepoCard { // its required `repo` comes from the row's role of that name
                app: view.app
                isApp: view.isApps
                Layout.fillWidth: true
            }
        }
    }

    AdaptiveGrid {
        visible: catalog.status.busy && catalog.list.count === 0
        minimumColumnWidth: 240
        Repeater {
            model: 6
            Rectangle {
                objectName: "placeholder"
                Layout.fillWidth: true
                implicitHeight: 168
                radius: 18
                color: VellPalette.tintSurface
                opacity: 0.75
                Spinner { anchors.centerIn: parent; running: parent.visible; implicitWidth: 22; implicitHeight: 22 }
            }
        }
    }

    ColumnLayout {
        objectName: "emptyState"
        visible: !catalog.status.busy && catalog.list.count === 0
        Layout.fillWidth: true
        Layout.topMargin: 24
        Layout.bottomMargin: 24
        spacing: 8
        // Leading-aligned, like every other part of the catalog's column.
        Icon { name: "magnifyingglass"; size: 30; color: VellPalette.muted }
        Text { Layout.fillWidth: true; text: "No repositories to display."; color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold }
        Text { Layout.fillWidth: true; text: "Try a different phrase or browse the featured collection."; color: VellPalette.muted; font.pixelSize: 13 }
    }

    GlassPillButton {
        objectName: "showMore"
        visible: catalog.hasMore && !catalog.status.busy && catalog.list.count > 0
        text: "Show more from GitHub"
        symbol: "arrow.down.circle"
        onClicked: catalog.loadMore(false)
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Icon { name: "info.circle"; size: 13; color: VellPalette.muted; Layout.alignment: Qt.AlignTop; Layout.topMargin: 1 }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: VellPalette.muted
            font.pixelSize: 12
            text: view.isApps
                  ? (view.forLinux
                     ? "App listings come from GitHub repositories. Inspect official releases and review downloaded packages before opening them."
                     : "App listings come from GitHub repositories. Inspect official releases and let Gatekeeper assess downloaded packages before opening them.")
                  : "Explore repositories, then select Inspect & install to verify individual SKILL.md packages and review every change before copying files."
        }
    }
}
