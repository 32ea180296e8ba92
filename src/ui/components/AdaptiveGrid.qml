// SPDX-License-Identifier: MIT
import QtQuick
import Lumarin
import QtQuick.Layouts

// A grid whose column count follows the width it is given: each column at least `minimumColumnWidth`
// wide. With fewer items than columns (`itemCount`) the grid gives up the width of the empty columns,
// so its items keep their column width and stay left-aligned instead of stretching across the page.
GridLayout {
    id: grid

    property real minimumColumnWidth: 235
    property real maximumColumnWidth: Infinity // wider columns stop here, leaving the rest of the row empty
    property int itemCount: -1 // unknown: the items take the whole width
    property int maximumColumns: 1000
    // The width the page gives the grid; the grid's own width is narrower in a short row.
    readonly property real available: parent ? parent.width : width
    readonly property int fullColumns: Math.min(maximumColumns, Math.max(1, Math.floor((available + columnSpacing) / (minimumColumnWidth + columnSpacing))))
    readonly property real naturalWidth: (available - (fullColumns - 1) * columnSpacing) / fullColumns
    readonly property real columnWidth: Math.min(maximumColumnWidth, naturalWidth)
    readonly property int emptyColumns: itemCount > 0 && itemCount < fullColumns ? fullColumns - itemCount : 0

    Layout.fillWidth: true
    Layout.rightMargin: emptyColumns * (columnWidth + columnSpacing) + (fullColumns - emptyColumns) * (naturalWidth - columnWidth)
    columnSpacing: 14
    rowSpacing: 14
    columns: fullColumns - emptyColumns
}
