// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Lumarin

// The sidebar: brand, the page rows, and the account card.
Rectangle {
    id: sidebar
    objectName: "sidebar"

    required property LumarinApp app
    readonly property LumarinState appState: app.state
    readonly property bool dark: VellPalette.dark
    readonly property int savedCount: appState.saved.length + appState.savedRepoList.count
    readonly property int updateCount: app.updater.updateCount

    gradient: Gradient {
        GradientStop { position: 0; color: sidebar.dark ? Qt.rgba(0.15, 0.17, 0.30, 0.55) : Qt.rgba(0.86, 0.89, 1.00, 0.9) }
        GradientStop { position: 1; color: sidebar.dark ? Qt.rgba(0.12, 0.13, 0.25, 0.35) : Qt.rgba(0.90, 0.89, 1.00, 0.7) }
    }

    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: VellPalette.line }

    // Built on the template: a row draws its own background and content, so the Basic style's defaults
    // would only be made to be replaced.
    component NavRow: T.ItemDelegate {
        id: row
        required property int page
        readonly property string title: VellPageTable.title(page)
        readonly property string symbol: VellPageTable.symbol(page)
        readonly property bool selected: sidebar.appState.page === page
        width: parent.width
        implicitHeight: 43
        leftPadding: 13
        rightPadding: 13
        Accessible.name: "Open " + title
        focusPolicy: Qt.StrongFocus
        onClicked: sidebar.appState.page = page
        background: Rectangle {
            radius: height / 2
            color: row.selected ? (sidebar.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(1, 1, 1, 0.78))
                                : (row.hovered ? Qt.rgba(1, 1, 1, sidebar.dark ? 0.04 : 0.3) : "transparent")
            border.width: row.selected ? 1.1 : 0
            border.color: Qt.rgba(1, 1, 1, sidebar.dark ? 0.26 : 0.94)
            FocusRing { control: row }
        }
        // A row's own children (a count badge) go at its right end.
        default property alias trailing: rowContent.data
        contentItem: Item { // qmllint disable deferred-property-id
            id: rowContent
            Icon {
                name: row.symbol
                size: 17
                width: 24
                color: row.selected ? VellPalette.lavender : VellPalette.muted
                y: sidebar.centred(height, rowContent.height)
            }
            Text {
                x: 36
                y: sidebar.centred(height, rowContent.height)
                textFormat: Text.PlainText
                text: row.title
                color: VellPalette.ink
                font.pixelSize: 14
                font.weight: row.selected ? Font.DemiBold : Font.Medium
            }
        }
    }

    // The count on the right of a row; only the rows that can show one make it.
    component CountBadge: Rectangle {
        id: badgeShape
        required property int count
        required property string textName // for the tests and the automation hook
        visible: count > 0
        x: parent.width - width
        y: sidebar.centred(height, parent.height)
        radius: height / 2
        color: VellPalette.alpha(VellPalette.lavender, 0.12)
        width: Math.ceil(badge.implicitWidth + 14)
        height: Math.ceil(badge.implicitHeight + 6)
        Text {
            id: badge
            textFormat: Text.PlainText
            objectName: badgeShape.textName
            anchors.centerIn: parent
            text: badgeShape.count
            color: VellPalette.lavender
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }

    // Where a piece of `extent` sits centred in `space`, on whole pixels so text stays sharp.
    function centred(extent: real, space: real): real {
        return Math.round((space - extent) / 2)
    }

    // Placed by hand rather than by layouts: the sidebar has a fixed width and is made before the first frame.
    Item {
        id: brand
        x: 16
        y: 40
        width: parent.width - 32
        height: Math.max(mark.height, titles.height)
        VellBrandMark { id: mark; size: 53; y: sidebar.centred(height, brand.height) }
        Column {
            id: titles
            x: mark.width + 12
            y: sidebar.centred(height, brand.height)
            spacing: 3
            Text { text: "Lumarin"; color: VellPalette.ink; font.pixelSize: 23; font.bold: true; font.letterSpacing: -1 }
            Text { text: "Skills, Apps and Tools"; color: VellPalette.muted; font.pixelSize: 11 }
            Text { objectName: "sidebarTagline"; text: sidebar.app.state.appsFor === AppPlatform.MacOS ? "for AI & macOS" : "for AI & Linux"; color: VellPalette.muted; font.pixelSize: 11 }
        }
    }

    Column {
        id: pageRows
        x: 11
        y: brand.y + brand.height + 32
        width: parent.width - 22
        spacing: 6
        NavRow { page: VellPage.Home }
        NavRow { page: VellPage.Discover }
        NavRow { page: VellPage.Apps }
        NavRow {
            page: VellPage.Saved
            CountBadge { count: sidebar.savedCount; textName: "libraryBadge"; Accessible.name: count + " saved" }
        }
    }

    Rectangle {
        id: divider
        x: 21
        y: pageRows.y + pageRows.height + 16
        width: parent.width - 42
        height: 1
        color: VellPalette.line
    }

    Column {
        x: 11
        y: divider.y + divider.height + 16
        width: parent.width - 22
        spacing: 6
        NavRow {
            page: VellPage.Updates
            CountBadge { count: sidebar.updateCount; textName: "updatesBadge"; Accessible.name: count + " updates available" }
        }
        NavRow { page: VellPage.Settings }
    }

    T.AbstractButton {
        id: accountCard
        readonly property var profile: sidebar.app.account.profile
        x: 11
        y: parent.height - height - 20
        width: parent.width - 22
        height: 65
        onClicked: sidebar.appState.showAccount = true
        background: GlassDepthSurface { radius: 16; FocusRing { control: accountCard; controlRadius: 16 } }
        contentItem: Item { // qmllint disable deferred-property-id
            id: cardContent
            Rectangle {
                id: avatar
                x: 11
                y: sidebar.centred(height, cardContent.height)
                width: 33; height: 33; radius: 16.5
                color: VellPalette.alpha(VellPalette.ink, 0.12)
                Icon { anchors.centerIn: parent; name: "chevron.left.forwardslash.chevron.right"; size: 16 }
            }
            Column {
                x: avatar.x + avatar.width + 11
                y: sidebar.centred(height, cardContent.height)
                width: chevron.x - 11 - x
                spacing: 4
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: accountCard.profile ? accountCard.profile.login : "Sign in with GitHub"
                    color: VellPalette.ink; font.pixelSize: 12; font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: accountCard.profile ? "Manage your connection" : "Save your favorite finds"
                    color: VellPalette.muted; font.pixelSize: 10
                    elide: Text.ElideRight
                }
            }
            Icon {
                id: chevron
                x: cardContent.width - width - 11
                y: sidebar.centred(height, cardContent.height)
                name: "chevron.right"; size: 10; color: VellPalette.muted
            }
        }
    }
}
