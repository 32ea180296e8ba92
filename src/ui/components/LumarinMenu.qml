// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// The tray panel's content: the brand, three figures, three shortcuts into the main window and a
// button that brings the window forward. It changes nothing but the page.
Rectangle {
    id: panel

    required property LumarinState appState
    // Asks for the main window to be shown on the page that was just set.
    signal openRequested()

    function open(page) {
        appState.page = page
        openRequested()
    }

    implicitWidth: 310
    implicitHeight: column.implicitHeight + 34
    radius: 14
    color: VellPalette.dark ? Qt.rgba(0.09, 0.1, 0.17, 0.96) : Qt.rgba(0.97, 0.97, 0.99, 0.96)
    border.width: 1
    border.color: VellPalette.line

    component Figure: Rectangle {
        id: card
        required property string value
        required property string title
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: figure.implicitHeight + 24
        radius: 13
        color: VellPalette.surface
        ColumnLayout {
            id: figure
            x: 12; y: 12
            spacing: 4
            Text { textFormat: Text.PlainText; text: card.value; color: VellPalette.ink; font.pixelSize: 23; font.weight: Font.DemiBold }
            Text { textFormat: Text.PlainText; text: card.title; color: VellPalette.muted; font.pixelSize: 10 }
        }
    }

    component MenuRow: AbstractButton {
        id: row
        required property string symbol
        required property string title
        required property color tint
        required property int page
        objectName: "menuRow" + page
        Layout.fillWidth: true
        implicitHeight: 40
        padding: 12
        hoverEnabled: true
        Accessible.name: title
        onClicked: panel.open(page)
        background: Rectangle { radius: 9; color: row.hovered ? VellPalette.alpha(row.tint, 0.1) : "transparent" }
        contentItem: RowLayout {
            spacing: 11
            Icon { name: row.symbol; size: 14; color: row.tint; Layout.preferredWidth: 19 }
            Text { textFormat: Text.PlainText; text: row.title; color: VellPalette.ink; font.pixelSize: 12; Layout.fillWidth: true }
            Icon { name: "chevron.right"; size: 9; color: VellPalette.muted }
        }
    }

    ColumnLayout {
        id: column
        x: 17; y: 17
        width: panel.width - 34
        spacing: 16

        RowLayout {
            spacing: 11
            VellBrandMark { size: 40 }
            ColumnLayout {
                spacing: 3
                Text { text: "Lumarin"; color: VellPalette.ink; font.pixelSize: 16; font.bold: true }
                Text { text: "A little more capable."; color: VellPalette.muted; font.pixelSize: 11 }
            }
            Item { Layout.fillWidth: true }
            Icon { name: "sparkle"; size: 19; color: VellPalette.lavender }
        }

        RowLayout {
            Layout.topMargin: 3
            spacing: 10
            Figure { objectName: "discoverFigure"; value: CuratedCatalog.skills.length; title: "Discover" }
            Figure { objectName: "savedFigure"; value: panel.appState.saved.length; title: "Saved" }
            Figure { value: "3"; title: "Agent types" }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: rows.implicitHeight + 14
            radius: 15
            color: VellPalette.surface
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.1)
            ColumnLayout {
                id: rows
                x: 7; y: 7
                width: parent.width - 14
                spacing: 0
                MenuRow { symbol: "house"; title: "Discover"; tint: VellPalette.lavender; page: VellPage.Home }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: VellPalette.line; opacity: 0.6 }
                MenuRow { symbol: "app"; title: panel.appState.appsFor === AppPlatform.MacOS ? "Discover Mac apps" : "Discover Linux apps"; tint: VellPalette.peach; page: VellPage.Apps }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: VellPalette.line; opacity: 0.6 }
                MenuRow { symbol: "bookmark"; title: "Your collection"; tint: VellPalette.aqua; page: VellPage.Saved }
            }
        }

        Button {
            id: openButton
            objectName: "openLumarin"
            Layout.fillWidth: true
            implicitHeight: 39
            leftPadding: 15
            rightPadding: 15
            onClicked: panel.open(VellPage.Home)
            scale: pressed ? 0.97 : 1
            Behavior on scale { NumberAnimation { duration: 120 } }
            background: Rectangle { radius: height / 2; color: VellPalette.lavender }
            contentItem: RowLayout {
                spacing: 6
                Item { Layout.fillWidth: true }
                Text { text: "Open Lumarin"; color: VellPalette.lavenderText; font.pixelSize: 13; font.weight: Font.DemiBold }
                Icon { name: "arrow.up.right"; size: 11; color: VellPalette.lavenderText }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
