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
            Repeater {
                model: PR.const_INSTRUCTION_TABS
                TabButton {
                    required property string modelData
                    text: modelData
                    // an equal share of the bar, or more where the title needs it
                    width: Math.max(implicitWidth, tabs.parent.width / Math.max(1, PR.const_INSTRUCTION_TABS.length))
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
