// SPDX-License-Identifier: MIT

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQml.Models
import Lumarin

// The main window: the sidebar, the toolbar and the current page, and every sheet of the application.
ApplicationWindow {
    id: window

    required property LumarinApp app
    readonly property LumarinState appState: app.state
    // A sheet is up: page commands wait, so the page behind it never changes unseen.
    readonly property bool sheetOpen: appState.sheets.anyOpen
    // Each page's file and the properties it is made with besides `app`; its title and subtitle come
    // from the pages' table.
    readonly property var pages: ({
        [VellPage.Home]: {file: "pages/DiscoverPage.qml", properties: {}},
        [VellPage.Discover]: {file: "pages/SkillsPage.qml", properties: {}},
        [VellPage.Apps]: {file: "components/CatalogView.qml", properties: {kind: GitHubContentKind.Apps}},
        [VellPage.Saved]: {file: "pages/LibraryPage.qml", properties: {}},
        [VellPage.Updates]: {file: "pages/UpdatesPage.qml", properties: {}},
        [VellPage.Settings]: {file: "pages/SettingsPage.qml", properties: {}}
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
                toolbar.focusSearch()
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
            objectName: "pageScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: column.implicitHeight + 46
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            T.ScrollBar.vertical: OverlayScrollBar {}
            Connections { target: window.appState; function onPageChanged() { scroller.contentY = 0 } }
            FocusFollower { flickable: scroller; content: column }

            ColumnLayout {
                id: column
                x: Math.max(27, (scroller.width - width) / 2)
                y: 10
                width: Math.min(scroller.width - 54, 1300)
                spacing: 23

                MainToolbar { id: toolbar; Layout.fillWidth: true; appState: window.appState; sheetOpen: window.sheetOpen }

                ColumnLayout {
                    visible: window.appState.page !== VellPage.Home
                    Layout.topMargin: 12
                    spacing: 5
                    Text { objectName: "pageTitle"; textFormat: Text.PlainText; text: VellPageTable.title(window.appState.page); color: VellPalette.ink; font.pixelSize: 29; font.weight: Font.DemiBold; font.letterSpacing: -0.8 }
                    Text { objectName: "pageSubtitle"; textFormat: Text.PlainText; text: VellPageTable.subtitle(window.appState.page, window.appState.appsFor); color: VellPalette.muted; font.pixelSize: 13 }
                }

                // Pages load by address, so only the page shown is compiled and made. The first is made
                // right after the window's first frame, later ones at once.
                Loader {
                    id: page
                    objectName: "page"
                    Layout.fillWidth: true
                    readonly property var shown: window.pages[window.appState.page] ?? window.pages[VellPage.Settings]
                    function show() { setSource(Qt.resolvedUrl(shown.file), Object.assign({app: window.app}, shown.properties)) }
                    onShownChanged: if (window.started) show()
                }
            }
        }
    }

    // The sheets and the tray are not visible at start either: after the first frame they load by
    // address and are made between frames. `loaded` turns true once they and the first page have been made.
    readonly property var sheetFiles: ["sheets/SkillDetailsSheet.qml", "sheets/RepoDetailsSheet.qml", "sheets/AccountSheet.qml",
        "sheets/ReleaseSheet.qml", "sheets/InspectorSheet.qml", "sheets/UpdateSheet.qml", "sheets/ProjectReviewSheet.qml",
        "sheets/NetworkActivitySheet.qml"]
    property int incubating: sheetFiles.length + 1 // and the tray
    readonly property bool pageReady: page.status === Loader.Ready
    readonly property bool loaded: incubating === 0 && pageReady
    property bool started: false
    property QtObject tray: null
    readonly property bool trayAvailable: tray ? tray.available : false // qmllint disable type
    onTrayAvailableChanged: Desktop.keepRunningWithoutWindows(trayAvailable) // the tray can bring the window back
    onFrameSwapped: if (!started) Qt.callLater(() => { window.started = true }) // qmllint disable type
    onStartedChanged: {
        page.show()
        incubate("components/TrayPanel.qml", {appState: window.appState}, tray => {
            window.tray = tray
            tray.openRequested.connect(window.bringForward)
        })
        for (const file of sheetFiles)
            incubate(file, {parent: window.contentItem, app: window.app}, () => {})
    }

    // Makes the object in `file` between frames and hands it to `made`; a file that fails is reported.
    function incubate(file, properties, made) {
        const component = Qt.createComponent(Qt.resolvedUrl(file), Component.Asynchronous, window)
        const finish = object => {
            if (object)
                made(object)
            else
                console.warn(file + ": " + component.errorString())
            --window.incubating
        }
        const start = () => {
            if (component.status === Component.Loading)
                return
            if (component.status !== Component.Ready)
                return finish(null)
            const incubator = component.incubateObject(window, properties)
            if (incubator.status !== Component.Loading)
                finish(incubator.object)
            else
                incubator.onStatusChanged = status => finish(incubator.object)
        }
        component.statusChanged.connect(start)
        start()
    }
}
