import QtQuick
import Lumarin
import QtQuick.Layouts

// A grid whose column count follows its width: each column at least `minimumColumnWidth` wide.
GridLayout {
    property real minimumColumnWidth: 235

    Layout.fillWidth: true
    columnSpacing: 14
    rowSpacing: 14
    columns: Math.max(1, Math.floor((width + columnSpacing) / (minimumColumnWidth + columnSpacing)))
}
