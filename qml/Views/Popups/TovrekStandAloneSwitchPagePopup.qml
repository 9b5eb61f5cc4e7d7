import QtQuick
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// The leave confirmation of stand-alone programming. Yes asks the stand-alone page to
// end the session (the page answers with the acknowledged switch, which closes this
// popup); No keeps the session as it is, a running preview included.
Item {
    id: popup
    objectName: "standAloneSwitchPopup"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0
    // Yes was pressed: the way back is under way
    property bool answered: false

    signal closePage()

    function yes() {
        if (answered)
            return
        answered = true
        if (cfg)
            cfg.backToStandAloneSelect()
    }
    function no() { closePage() }

    anchors.fill: parent

    TovrekPopupFrame {
        headerText: PR.const_SA_SWITCH_TITLE
        boxWidth: PR.const_DIALOG_WIDTH
        boxHeight: 190
        scaleX: popup.scaleX
        scaleY: popup.scaleY
        onCloseRequested: popup.no()

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 6 * popup.scaleY
            Text {
                objectName: "switchHeading"
                width: parent.width
                text: PR.const_SA_SWITCH_HEADING
                textFormat: Text.PlainText
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                font.bold: true
                font.pixelSize: Number(PR.const_FONT_SIZE_14) * popup.scaleY
            }
            Text {
                objectName: "switchText"
                width: parent.width
                text: PR.const_SA_SWITCH_TEXT
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_13) * popup.scaleY
            }
        }
        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 8 * popup.scaleX
            TovrekButton {
                objectName: "switchYes"
                lbl_text: PR.const_SA_YES
                enabled: !popup.answered
                onClickedList: popup.yes()
            }
            TovrekButton {
                objectName: "switchNo"
                lbl_text: PR.const_SA_NO
                enabled: !popup.answered
                onClickedList: popup.no()
            }
        }
    }
}
