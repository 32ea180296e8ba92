// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Lumarin

// The row above every page: back and forward, the search field and the application menu.
RowLayout {
    id: toolbar

    required property LumarinState appState
    // Page commands from the menu wait while a sheet is up.
    property bool sheetOpen: false

    function focusSearch() { search.field.forceActiveFocus(Qt.ShortcutFocusReason) }

    implicitHeight: 41
    spacing: 7
    GlassNavigationButton { symbol: "chevron.left"; enabled: toolbar.appState.canGoBack; T.ToolTip.text: "Go back"; onClicked: toolbar.appState.goBack() }
    GlassNavigationButton { symbol: "chevron.right"; enabled: toolbar.appState.canGoForward; T.ToolTip.text: "Go forward"; onClicked: toolbar.appState.goForward() }
    Item { Layout.fillWidth: true; Layout.minimumWidth: 6 }
    SearchCapsule { id: search; appState: toolbar.appState; Layout.preferredWidth: 475; Layout.maximumWidth: 475; Layout.fillWidth: true }
    Item { Layout.fillWidth: true; Layout.minimumWidth: 6 }
    AppMenuButton { appState: toolbar.appState; sheetOpen: toolbar.sheetOpen; Layout.leftMargin: 42 }
}
