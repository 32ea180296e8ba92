
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Lumarin

// The main window: the sidebar, the toolbar and the current page, and every sheet of the application.
ApplicationWindow {
    id: window

    required property LumarinApp app
    readonly property LumarinState appState: app.state
    // A sheet is up: page commands wait, so the page behind it never changes unseen.
    readonly property bool sheetOpen: appState.showAccount || (appState.selected !== undefined && appState.selected !== null)
        || (appState.selectedRepo !== undefined && appState.selectedRepo !== null)
        || app.installer.showingInspector || app.downloads.showingRelease || app.updater.showingReview
    readonly property var headings: ({
        [VellPage.Discover]: ["Skills", "Powerful capabilities for Codex, Claude, Cursor, and more."],
        [VellPage.Apps]: ["Apps", "Independent Mac software, straight from GitHub."],
        [VellPage.Saved]: ["My Library", "Your favorite finds in one beautiful place."],
        [VellPage.Updates]: ["Updates", "Manage the skills you've installed with Lumarin."],
        [VellPage.Settings]: ["Settings", "Quiet controls. Everything in its place."]
    })

    title: "Lumarin"
    width: 1260
    height: 860
    minimumWidth: 890
    minimumHeight: 660
    visible: true
    color: VellPalette.base

    // Shows the window again after it was closed, in front, on whatever page is set.
    function bringForward() {
        window.show()
        window.raise()
        window.requestActivate()
    }

    Connections {
        target: window.appState
        function onShowSearchChanged() {
            if (window.appState.showSearch) {
                search.field.forceActiveFocus()
                window.appState.showSearch = false
            }
        }
        function onPageChanged() {
            if (window.appState.page !== VellPage.Home && window.appState.page !== VellPage.Discover)
                window.appState.category = "All"
        }
    }

    VellAtmosphere { anchors.fill: parent }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        VellSidebar {
            app: window.app
            Layout.fillHeight: true
            Layout.preferredWidth: 233
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: column.implicitHeight + 46
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: OverlayScrollBar {}
            Connections { target: window.appState; function onPageChanged() { scroller.contentY = 0 } }

            ColumnLayout {
                id: column
                x: Math.max(27, (scroller.width - width) / 2)
                y: 10
                width: Math.min(scroller.width - 54, 1300)
                spacing: 23

                RowLayout {
                    Layout.fillWidth: true
                    implicitHeight: 41
                    spacing: 7
                    GlassNavigationButton { symbol: "chevron.left"; enabled: window.appState.canGoBack; ToolTip.text: "Go back"; onClicked: window.appState.goBack() }
                    GlassNavigationButton { symbol: "chevron.right"; enabled: window.appState.canGoForward; ToolTip.text: "Go forward"; onClicked: window.appState.goForward() }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 6 }
                    SearchCapsule { id: search; appState: window.appState; Layout.preferredWidth: 475; Layout.maximumWidth: 475; Layout.fillWidth: true }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 6 }
                    AppMenuButton { appState: window.appState; sheetOpen: window.sheetOpen; Layout.leftMargin: 42 }
                }

                ColumnLayout {
                    visible: window.appState.page !== VellPage.Home
                    Layout.topMargin: 12
                    spacing: 5
                    Text { textFormat: Text.PlainText; text: window.headings[window.appState.page] ? window.headings[window.appState.page][0] : ""; color: VellPalette.ink; font.pixelSize: 29; font.weight: Font.DemiBold; font.letterSpacing: -0.8 }
                    Text { textFormat: Text.PlainText; text: window.headings[window.appState.page] ? window.headings[window.appState.page][1] : ""; color: VellPalette.muted; font.pixelSize: 13 }
                }

                Loader {
                    Layout.fillWidth: true
                    sourceComponent: {
                        switch (window.appState.page) {
                        case VellPage.Home: return discover
                        case VellPage.Discover: return skills
                        case VellPage.Apps: return apps
                        case VellPage.Saved: return library
                        case VellPage.Updates: return updates
                        default: return settings
                        }
                    }
                }
            }
        }
    }

    Component { id: discover; DiscoverPage { app: window.app } }
    Component { id: skills; SkillsPage { app: window.app } }
    Component { id: apps; CatalogView { app: window.app; kind: GitHubContentKind.Apps } }
    Component { id: library; LibraryPage { app: window.app } }
    Component { id: updates; UpdatesPage { app: window.app } }
    Component { id: settings; SettingsPage { app: window.app } }

    // The sheets and the tray wait for the first frame: nothing of them is visible at start.
    property bool started: false
    onFrameSwapped: if (!started) Qt.callLater(() => { window.started = true })

    Loader {
        id: tray
        readonly property bool available: item ? item.available : false
        active: window.started
        sourceComponent: TrayPanel { appState: window.appState; onOpenRequested: window.bringForward() }
        // With a tray icon the application outlives its window, as the tray can bring it back.
        onAvailableChanged: Desktop.keepRunningWithoutWindows(available)
    }

    Instantiator { active: window.started; delegate: SkillDetailsSheet { parent: window.contentItem; app: window.app } }
    Instantiator { active: window.started; delegate: RepoDetailsSheet { parent: window.contentItem; app: window.app } }
    Instantiator { active: window.started; delegate: AccountSheet { parent: window.contentItem; app: window.app } }
    Instantiator { active: window.started; delegate: ReleaseSheet { parent: window.contentItem; app: window.app } }
    Instantiator { active: window.started; delegate: InspectorSheet { parent: window.contentItem; app: window.app } }
    Instantiator { active: window.started; delegate: UpdateSheet { parent: window.contentItem; app: window.app } }
}
