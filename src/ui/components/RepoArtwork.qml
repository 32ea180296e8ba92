// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin

// A repository's picture: the owner's avatar, loaded in the background, over the kind's symbol, which
// stays in view until the avatar has loaded and whenever it cannot be.
Rectangle {
    id: artwork

    required property var repo
    property bool isApp: false
    readonly property color tint: isApp ? VellPalette.aqua : VellPalette.lavender

    implicitWidth: 49
    implicitHeight: 49
    radius: 13
    Accessible.name: "GitHub project or publisher artwork"
    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: VellPalette.alpha(artwork.tint, artwork.isApp ? 0.38 : 0.45) }
        GradientStop { position: 1; color: VellPalette.alpha(artwork.tint, artwork.isApp ? 0.14 : 0.15) }
    }
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.35)

    Icon {
        objectName: "artworkFallback"
        anchors.centerIn: parent
        visible: !avatar.painted
        name: artwork.isApp ? "app.fill" : "square.stack.3d.up.fill"
        size: 20
        color: VellPalette.lavender
    }
    RoundedImage {
        id: avatar
        objectName: "repoAvatar"
        anchors.fill: parent
        anchors.margins: 1
        radius: artwork.radius - 1
        source: artwork.repo && artwork.repo.avatar ? artwork.repo.avatar : ""
    }
}
