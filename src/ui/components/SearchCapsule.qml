// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumarin

// The search field of the toolbar, bound to the shared search text.
Rectangle {
    id: capsule

    required property LumarinState appState
    property alias field: input

    implicitHeight: 38
    radius: height / 2
    color: VellPalette.dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(1, 1, 1, 0.75)
    border.width: 1
    border.color: VellPalette.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.95)

    FocusRing {
        objectName: "searchRing"
        shown: input.activeFocus
            && (input.focusReason === Qt.TabFocusReason || input.focusReason === Qt.BacktabFocusReason
                || input.focusReason === Qt.ShortcutFocusReason)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10
        Icon { name: "magnifyingglass"; size: 15; color: VellPalette.muted }
        // Built on the template with a placeholder of its own: the capsule is the field's background.
        T.TextField {
            id: input
            objectName: "searchField"
            Layout.fillWidth: true
            implicitWidth: Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
            implicitHeight: Math.max(contentHeight, placeholder.implicitHeight) + topPadding + bottomPadding
            padding: 6
            leftPadding: padding + 4
            verticalAlignment: TextInput.AlignVCenter
            text: capsule.appState.search
            placeholderText: "Search skills, apps, and GitHub repositories…"
            placeholderTextColor: VellPalette.muted
            color: VellPalette.ink
            selectionColor: palette.highlight
            selectedTextColor: palette.highlightedText
            font.pixelSize: 14
            Text {
                id: placeholder
                x: input.leftPadding
                y: input.topPadding
                width: input.width - (input.leftPadding + input.rightPadding)
                height: input.height - (input.topPadding + input.bottomPadding)
                textFormat: Text.PlainText
                // The whole hint when it fits, else a short one rather than a word cut in half.
                text: fullPlaceholder.advanceWidth <= width ? input.placeholderText : "Search…"
                font: input.font
                color: input.placeholderTextColor
                verticalAlignment: input.verticalAlignment
                visible: !input.length && !input.preeditText
                elide: Text.ElideRight
            }
            TextMetrics { id: fullPlaceholder; font: input.font; text: input.placeholderText }
            Accessible.name: "Search marketplace"
            onTextEdited: capsule.appState.search = text
            onAccepted: if (capsule.appState.page !== VellPage.Apps) capsule.appState.page = VellPage.Discover
        }
        T.AbstractButton {
            objectName: "clearSearch"
            visible: capsule.appState.search.length > 0
            implicitWidth: 18; implicitHeight: 18
            contentItem: Icon { name: "xmark.circle.fill"; size: 16; color: VellPalette.muted }
            onClicked: capsule.appState.search = ""
        }
        Rectangle {
            objectName: "searchHint"
            visible: capsule.appState.search.length === 0
            radius: 6
            color: VellPalette.tintSurface
            implicitWidth: hint.implicitWidth + 12
            implicitHeight: hint.implicitHeight + 8
            Text { id: hint; anchors.centerIn: parent; text: "Ctrl+K"; color: VellPalette.muted; font.pixelSize: 11; font.weight: Font.DemiBold }
        }
    }
}
