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

    spacing: 16

    GitHubCatalogModel { id: catalog }

    Component.onCompleted: catalog.refresh(kind, app.state.search, app.account.currentToken(), false)
    Connections {
        target: view.app.state
        function onSearchChanged() { catalog.schedule(view.kind, view.app.state.search, view.app.account.currentToken()) }
    }
    Connections {
        target: view.app.account
        function onProfileChanged() { catalog.refresh(view.kind, view.app.state.search, view.app.account.currentToken(), false) }
    }

    RowLayout {
        Layout.fillWidth: true
        ColumnLayout {
            spacing: 4
            Text { text: view.isApps ? "Discover Mac apps" : "Skills from GitHub"; color: VellPalette.ink; font.pixelSize: 19; font.weight: Font.DemiBold }
            Text {
                text: view.isApps ? "Explore independent Mac apps and utilities." : "Find open-source agent skills across GitHub."
                color: VellPalette.muted; font.pixelSize: 13
            }
        }
        Item { Layout.fillWidth: true }
        ComboBox {
            id: sortMenu
            model: ["Best match", "Stars", "Recently updated"]
            currentIndex: model.indexOf(catalog.sort)
            onActivated: index => catalog.changeSort(model[index], view.app.account.currentToken())
            implicitWidth: 170
        }
        GlassNavigationButton {
            symbol: "arrow.clockwise"
            ToolTip.text: "Refresh from GitHub"
            onClicked: catalog.refresh(view.kind, view.app.state.search, view.app.account.currentToken(), true)
        }
    }

    RowLayout {
        spacing: 8
        BusyIndicator { running: catalog.loading; visible: catalog.loading; implicitWidth: 18; implicitHeight: 18 }
        Text {
            text: Number(catalog.total).toLocaleString(Qt.locale(), "f", 0) + " matching repositories"
            color: VellPalette.muted; font.pixelSize: 12
        }
    }
    Text {
        visible: catalog.error.length > 0
        Layout.fillWidth: true
        text: catalog.error
        color: VellPalette.peach; font.pixelSize: 13; wrapMode: Text.WordWrap
    }

    AdaptiveGrid {
        minimumColumnWidth: 250
        Repeater {
            model: catalog.repos
            RepoCard {
                required property var modelData
                repo: modelData
                app: view.app
                isApp: view.isApps
                Layout.fillWidth: true
            }
        }
        Repeater {
            model: catalog.loading && catalog.repos.length === 0 ? 6 : 0
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 150
                radius: 18
                color: VellPalette.tintSurface
                opacity: 0.7
            }
        }
    }

    ColumnLayout {
        visible: !catalog.loading && catalog.repos.length === 0 && catalog.error.length === 0
        Layout.fillWidth: true
        spacing: 8
        Icon { Layout.alignment: Qt.AlignHCenter; name: "magnifyingglass"; size: 30; color: VellPalette.muted }
        Text { Layout.alignment: Qt.AlignHCenter; text: "No repositories match this search."; color: VellPalette.muted; font.pixelSize: 13 }
    }

    GlassPillButton {
        visible: catalog.hasMore && catalog.repos.length > 0
        Layout.alignment: Qt.AlignHCenter
        text: catalog.loading ? "Loading…" : "Show more from GitHub"
        symbol: "arrow.down.circle"
        enabled: !catalog.loading
        onClicked: catalog.loadMore(view.app.account.currentToken(), false)
    }
}
