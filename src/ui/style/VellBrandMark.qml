import QtQuick
import Lumarin
import QtQuick.Shapes

// The Lumarin mark: a mast with two sails on a dark tile, drawn from its outlines at any size.
Item {
    id: mark

    property real size: 39
    property bool showShadow: true
    readonly property real s: size
    readonly property real outline: Math.max(s * 0.009, 0.55)

    width: size
    height: size
    Accessible.name: "Lumarin"

    Rectangle {
        visible: mark.showShadow
        x: 0; y: mark.s * 0.065
        width: mark.s; height: mark.s; radius: mark.s * 0.242
        color: Qt.rgba(0, 0, 0, 0.18)
    }
    Rectangle {
        anchors.fill: parent
        radius: mark.s * 0.242
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Qt.rgba(0.085, 0.145, 0.23, 1) }
            GradientStop { position: 0.5; color: Qt.rgba(0.035, 0.065, 0.13, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.155, 0.105, 0.28, 1) }
        }
        border.width: Math.max(mark.s * 0.008, 0.8)
        border.color: Qt.rgba(1, 1, 1, 0.3)
    }
    Rectangle { // the sheen of the tile's top-leading corner
        anchors.fill: parent
        anchors.margins: 1
        radius: mark.s * 0.23
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Qt.rgba(0.42, 0.64, 0.86, 0.35) }
            GradientStop { position: 0.25; color: Qt.rgba(1, 1, 1, 0.025) }
            GradientStop { position: 0.56; color: "transparent" }
        }
    }
    Shape {
        anchors.fill: parent
        ShapePath { // mast
            strokeWidth: Math.max(mark.s * 0.058, 1.4)
            strokeColor: Qt.rgba(0.9, 0.95, 1, 1)
            capStyle: ShapePath.RoundCap
            fillColor: "transparent"
            startX: mark.s * 0.315; startY: mark.s * 0.22
            PathLine { x: mark.s * 0.315; y: mark.s * 0.775 }
        }
        ShapePath { // upper sail
            strokeWidth: mark.outline
            strokeColor: Qt.rgba(1, 1, 1, 0.68)
            fillGradient: LinearGradient {
                x1: mark.s * 0.4; y1: mark.s * 0.2; x2: mark.s * 0.8; y2: mark.s * 0.5
                GradientStop { position: 0; color: Qt.rgba(0.96, 0.99, 1, 1) }
                GradientStop { position: 0.5; color: Qt.rgba(0.54, 0.87, 1, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.27, 0.6, 0.87, 1) }
            }
            startX: mark.s * 0.405; startY: mark.s * 0.195
            PathCubic { x: mark.s * 0.803; y: mark.s * 0.475; control1X: mark.s * 0.59; control1Y: mark.s * 0.214; control2X: mark.s * 0.746; control2Y: mark.s * 0.335 }
            PathQuad { x: mark.s * 0.718; y: mark.s * 0.512; controlX: mark.s * 0.827; controlY: mark.s * 0.515 }
            PathLine { x: mark.s * 0.408; y: mark.s * 0.505 }
            PathLine { x: mark.s * 0.405; y: mark.s * 0.195 }
        }
        ShapePath { // lower sail
            strokeWidth: mark.outline
            strokeColor: Qt.rgba(1, 1, 1, 0.64)
            fillGradient: LinearGradient {
                x1: mark.s * 0.41; y1: mark.s * 0.52; x2: mark.s * 0.79; y2: mark.s * 0.81
                GradientStop { position: 0; color: Qt.rgba(0.77, 0.75, 1, 1) }
                GradientStop { position: 0.5; color: Qt.rgba(0.53, 0.54, 0.95, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.31, 0.48, 0.83, 1) }
            }
            startX: mark.s * 0.41; startY: mark.s * 0.552
            PathLine { x: mark.s * 0.718; y: mark.s * 0.526 }
            PathQuad { x: mark.s * 0.792; y: mark.s * 0.565; controlX: mark.s * 0.8; controlY: mark.s * 0.52 }
            PathCubic { x: mark.s * 0.412; y: mark.s * 0.81; control1X: mark.s * 0.762; control1Y: mark.s * 0.72; control2X: mark.s * 0.608; control2Y: mark.s * 0.79 }
            PathLine { x: mark.s * 0.41; y: mark.s * 0.552 }
        }
    }
}
