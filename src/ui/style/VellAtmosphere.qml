import QtQuick
import Lumarin
import QtQuick.Shapes

// The atmospheric background of windows and sheets: the base colour, a diagonal wash and two soft glows.
Item {
    id: atmosphere

    readonly property bool dark: VellPalette.dark

    Rectangle { anchors.fill: parent; color: VellPalette.base }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: atmosphere.dark ? Qt.rgba(0.13, 0.15, 0.28, 0.65) : Qt.rgba(0.69, 0.77, 1, 0.27) }
            GradientStop { position: 0.5; color: atmosphere.dark ? "transparent" : Qt.rgba(1, 1, 1, 0.05) }
            GradientStop { position: 1; color: atmosphere.dark ? Qt.rgba(0.10, 0.11, 0.23, 0.6) : Qt.rgba(0.77, 0.74, 1, 0.18) }
        }
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: atmosphere.width; centerY: 0; focalX: centerX; focalY: centerY
                centerRadius: Math.max(atmosphere.width * 0.86, 500); focalRadius: 0
                GradientStop { position: 0; color: Qt.rgba(0.59, 0.55, 0.95, atmosphere.dark ? 0.12 : 0.16) }
                GradientStop { position: 1; color: "transparent" }
            }
            startX: 0; startY: 0
            PathLine { x: atmosphere.width; y: 0 }
            PathLine { x: atmosphere.width; y: atmosphere.height }
            PathLine { x: 0; y: atmosphere.height }
            PathLine { x: 0; y: 0 }
        }
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: 0; centerY: atmosphere.height; focalX: centerX; focalY: centerY
                centerRadius: Math.max(atmosphere.width * 0.65, 400); focalRadius: 0
                GradientStop { position: 0; color: Qt.rgba(0.34, 0.72, 1, atmosphere.dark ? 0.06 : 0.15) }
                GradientStop { position: 1; color: "transparent" }
            }
            startX: 0; startY: 0
            PathLine { x: atmosphere.width; y: 0 }
            PathLine { x: atmosphere.width; y: atmosphere.height }
            PathLine { x: 0; y: atmosphere.height }
            PathLine { x: 0; y: 0 }
        }
    }
}
