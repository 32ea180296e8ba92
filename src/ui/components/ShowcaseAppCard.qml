// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumarin

// A showcase app with its icon tile and a Get button that inspects the latest release.
Item {
    id: card
    objectName: "showcase-" + showcase.title

    required property var showcase
    required property LumarinApp app

    implicitHeight: 141
    GlassDepthSurface { anchors.fill: parent; radius: 20 }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 14
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 50; implicitHeight: 50; radius: 14
            color: VellPalette.alpha(card.showcase.accentColor, 0.19)
            // The publisher's avatar once it has loaded; the app glyph until then and if it can't be.
            Icon { anchors.centerIn: parent; visible: !ownerAvatar.painted; name: "app.fill"; size: 25; color: card.showcase.accentColor }
            RoundedImage {
                id: ownerAvatar
                objectName: "ownerAvatar"
                anchors.fill: parent
                radius: 14
                source: card.showcase.ownerAvatar
            }
        }
        ColumnLayout {
            spacing: 5
            Layout.fillWidth: true
            Layout.fillHeight: true
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; elide: Text.ElideRight; text: card.showcase.title; color: VellPalette.ink; font.pixelSize: 15; font.weight: Font.DemiBold }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; elide: Text.ElideRight; text: card.showcase.repository; color: VellPalette.muted; font.pixelSize: 11 }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: card.showcase.tagline; color: VellPalette.muted; font.pixelSize: 12
                wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.fillWidth: true
                Text { text: "Open-source"; color: VellPalette.muted; font.pixelSize: 11 }
                Icon { name: "chevron.left.forwardslash.chevron.right"; size: 11; color: VellPalette.muted }
                Item { Layout.fillWidth: true }
                GlassPillButton {
                    text: "Get"
                    symbol: "arrow.down.to.line"
                    ToolTip.text: "Inspect GitHub release before downloading"
                    // After the click has finished, so the pointer is not left with the card under the sheet.
                    onClicked: Qt.callLater(() => card.app.downloads.startInspect(card.showcase.repository)) // qmllint disable type
                }
            }
        }
    }
}
