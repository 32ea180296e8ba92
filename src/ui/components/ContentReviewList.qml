// SPDX-License-Identifier: MIT
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Lumarin

// The content review of a skill's files: progress, the first findings (each opens the lines around
// it), how many more there are, and the summary or the failure.
ColumnLayout {
    id: list

    required property SkillContentReview review

    Layout.fillWidth: true
    spacing: 4

    // A finding's file around its line, read-only.
    Popup {
        id: excerpt
        objectName: "findingExcerpt"
        function show(file, line) {
            excerptTitle.text = file + ":" + line
            excerptLines.text = list.review.excerpt(file, line)
            open()
        }
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(600, parent.width - 80)
        modal: true
        padding: 16
        background: Rectangle { radius: 14; color: VellPalette.popupSurface; border.width: 1; border.color: VellPalette.line }
        contentItem: ColumnLayout { // qmllint disable deferred-property-id
            spacing: 10
            RowLayout {
                Text { id: excerptTitle; textFormat: Text.PlainText; color: VellPalette.ink; font.pixelSize: 13; font.weight: Font.DemiBold; Layout.fillWidth: true; elide: Text.ElideMiddle }
                GlassPillButton { text: "Close"; onClicked: excerpt.close() }
            }
            ScrollView {
                id: excerptScroll
                ScrollBar.vertical: OverlayScrollBar { parent: excerptScroll; x: excerptScroll.width - width; height: excerptScroll.height }
                Layout.fillWidth: true
                Layout.preferredHeight: 260
                clip: true
                Text { id: excerptLines; textFormat: Text.PlainText; color: VellPalette.ink; font.family: "monospace"; font.pixelSize: 11 }
            }
        }
    }

    RowLayout {
        objectName: "contentReview"
        Layout.topMargin: 8
        spacing: 7
        Text { text: "Content review"; color: VellPalette.ink; font.pixelSize: 12; font.weight: Font.DemiBold }
        Spinner { running: list.review.status.busy; visible: list.review.status.busy; implicitWidth: 14; implicitHeight: 14 }
        Text { textFormat: Text.PlainText; text: list.review.progress; color: VellPalette.muted; font.pixelSize: 11 }
    }
    Repeater {
        model: list.review.findings.slice(0, 20) // qmllint disable type
        AbstractButton {
            id: finding
            required property var modelData
            required property int index
            objectName: "finding-" + index
            Layout.fillWidth: true
            hoverEnabled: true
            enabled: modelData.line > 0
            onClicked: excerpt.show(modelData.file, modelData.line)
            contentItem: RowLayout {
                spacing: 8
                // Worth a look, or for the record: the level comes with the finding.
                readonly property bool worthALook: finding.modelData.level === "worth a look"
                Icon { name: parent.worthALook ? "exclamationmark.triangle" : "info.circle"; size: 11; color: parent.worthALook ? VellPalette.peach : VellPalette.muted; Layout.alignment: Qt.AlignTop; Layout.topMargin: 2 }
                Text {
                    objectName: "findingLevel"
                    textFormat: Text.PlainText
                    text: finding.modelData.level
                    color: VellPalette.muted; font.pixelSize: 11; Layout.alignment: Qt.AlignTop; Layout.topMargin: 1
                }
                Text {
                    textFormat: Text.PlainText
                    text: finding.modelData.text
                    color: finding.hovered && finding.enabled ? VellPalette.lavender : VellPalette.ink
                    font.pixelSize: 12; wrapMode: Text.WrapAnywhere; Layout.fillWidth: true
                }
            }
        }
    }
    Text {
        visible: list.review.findings.length > 20
        textFormat: Text.PlainText
        text: "and " + (list.review.findings.length - 20) + " more"
        color: VellPalette.muted; font.pixelSize: 12
    }
    Text {
        objectName: "reviewSummary"
        visible: text.length > 0
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: list.review.status.error.length > 0 ? list.review.status.error : list.review.summary
        color: list.review.status.error.length > 0 ? VellPalette.peach : VellPalette.muted
        font.pixelSize: 12; wrapMode: Text.WordWrap
    }
}
