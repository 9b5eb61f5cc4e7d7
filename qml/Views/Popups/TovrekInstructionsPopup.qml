import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// Instructions: one tab per instruction page shipped beside the program.
Item {
    id: popup
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property var utilsObj: cfg ? cfg.ctxUtils : null

    signal closePage()

    function showPage(index) {
        if (utilsObj)
            utilsObj.setInstructionPage(index)
    }

    anchors.fill: parent
    Component.onCompleted: showPage(0)

    TovrekPopupFrame {
        headerText: PR.const_INSTRUCTIONS_TITLE
        boxWidth: PR.const_INSTRUCTIONS_POPUP_WIDTH
        boxHeight: PR.const_INSTRUCTIONS_POPUP_HEIGHT
        scaleX: popup.cfg ? popup.cfg.screenScaleX : 1.0
        scaleY: popup.cfg ? popup.cfg.screenScaleY : 1.0
        onCloseRequested: popup.closePage()

        TabBar {
            id: tabs
            anchors.left: parent.left
            anchors.right: parent.right
            // Each tab is as wide as its title and the room left is shared out equally: an
            // equal share with the long titles widened beyond it ran past the box.
            readonly property real titlesWidth: {
                var sum = 0
                for (var i = 0; i < count; ++i)
                    sum += itemAt(i) ? itemAt(i).implicitWidth : 0
                return sum
            }
            readonly property real spareWidth: count > 0 ? Math.max(0, (tabs.parent.width - titlesWidth) / count) : 0
            Repeater {
                model: PR.const_INSTRUCTION_TABS
                TovrekTabButton {
                    required property string modelData
                    text: modelData
                    width: implicitWidth + tabs.spareWidth
                    font.family: PR.const_FONT_FAMILY
                }
            }
            onCurrentIndexChanged: popup.showPage(currentIndex)
        }
        ScrollView {
            anchors.top: tabs.bottom
            anchors.topMargin: 6
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            TextArea {
                readOnly: true
                wrapMode: Text.WordWrap
                textFormat: TextEdit.MarkdownText
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                text: popup.utilsObj ? popup.utilsObj.instructionText : ""
                background: null
            }
        }
    }
}
