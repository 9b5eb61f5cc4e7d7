import QtQuick
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// The "Critical" popup of show loading. For a request that was not acknowledged it
// offers to send that column again; for a loaded fixture changed from outside it
// offers to load its show row into it again; Cancel and the close button start the
// playback-limit re-send count afresh and, declining a Re-Send, end automatic loading.
Item {
    id: popup
    objectName: "softwareOverloadPopup"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    // what the show-loading table reported
    property int appliedRow: -1
    property int fixtureRow: -1
    property string columnText: ""
    property string popupMessage: ""
    readonly property var configure: cfg ? cfg.ctxRdmConfigure : null
    readonly property var loadShowTable: configure ? configure.loadShowTableModel : null
    readonly property var selectTable: configure ? configure.selectTableModel : null
    readonly property bool isOverwrite: columnText === PR.const_CMD_OVERWRITE
    readonly property bool isResend: columnText !== "" && !isOverwrite && columnText !== PR.const_CMD_LIMIT_REACHED
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    signal closePage()

    function resend() {
        if (loadShowTable)
            loadShowTable.resendColumn(columnText)
        closePage()
    }
    // the physical fixture (applied row) gets its show row (fixture row) again
    function loadAgain() {
        if (loadShowTable) {
            loadShowTable.setCurrentPhyFixture(appliedRow)
            loadShowTable.updateShowDataToFixture(fixtureRow)
        }
        closePage()
    }
    function cancel() {
        if (isResend && loadShowTable)
            loadShowTable.cancelResend()
        if (selectTable)
            selectTable.resetPPLResend()
        closePage()
    }

    anchors.fill: parent

    TovrekPopupFrame {
        headerText: PR.const_CRITICAL_TITLE
        boxWidth: PR.const_DIALOG_WIDTH
        boxHeight: 200
        scaleX: popup.scaleX
        scaleY: popup.scaleY
        onCloseRequested: popup.cancel()

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 6 * popup.scaleY
            Text {
                objectName: "criticalHeading"
                width: parent.width
                text: PR.const_CRITICAL_HEADING
                textFormat: Text.PlainText
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                font.bold: true
                font.pixelSize: Number(PR.const_FONT_SIZE_14) * popup.scaleY
            }
            Text {
                objectName: "criticalMessage"
                width: parent.width
                text: popup.popupMessage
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
                objectName: "criticalResend"
                visible: popup.isResend
                lbl_text: PR.const_CMD_RESEND
                onClickedList: popup.resend()
            }
            TovrekButton {
                objectName: "criticalYes"
                visible: popup.isOverwrite
                lbl_text: PR.const_SA_YES
                onClickedList: popup.loadAgain()
            }
            TovrekButton {
                objectName: "criticalCancel"
                lbl_text: PR.const_CANCEL_SMALL
                onClickedList: popup.cancel()
            }
        }
    }
}
