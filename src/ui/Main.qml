pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumarin

ApplicationWindow {
    id: window

    required property LumarinApp app
    readonly property LumarinState appState: app.state
    readonly property var pages: [
        { page: VellPage.Home, title: "Discover" },
        { page: VellPage.Discover, title: "Skills" },
        { page: VellPage.Apps, title: "Apps" },
        { page: VellPage.Saved, title: "My Library" },
        { page: VellPage.Updates, title: "Updates" },
        { page: VellPage.Settings, title: "Settings" }
    ]

    title: "Lumarin"
    width: 1260
    height: 860
    minimumWidth: 890
    minimumHeight: 660
    visible: true

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Pane {
            Layout.fillHeight: true
            Layout.preferredWidth: 220

            ColumnLayout {
                anchors.fill: parent

                RowLayout {
                    Button {
                        text: "‹"
                        enabled: window.appState.canGoBack
                        onClicked: window.appState.goBack()
                    }
                    Button {
                        text: "›"
                        enabled: window.appState.canGoForward
                        onClicked: window.appState.goForward()
                    }
                }

                Repeater {
                    model: window.pages
                    delegate: ItemDelegate {
                        required property var modelData
                        Layout.fillWidth: true
                        text: modelData.title
                        highlighted: window.appState.page === modelData.page
                        onClicked: window.appState.page = modelData.page
                    }
                }

                Item { Layout.fillHeight: true }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 24

            Label {
                text: window.pages.find(entry => entry.page === window.appState.page).title
                font.pixelSize: 28
                font.bold: true
            }

            Repeater {
                model: window.appState.visible
                delegate: Label {
                    required property var modelData
                    text: modelData.name + " — " + modelData.summary
                }
            }

            Item { Layout.fillHeight: true }
        }
    }
}
