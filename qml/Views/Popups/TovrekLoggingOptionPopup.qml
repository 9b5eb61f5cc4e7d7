import QtQuick
import QtQuick.Controls
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// Logging options: the log level and the export of the log folder.
Item {
    id: popup
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property var logger: cfg ? cfg.ctxLogger : null
    // the page area's folder dialog (title, start folder)
    property var folderDialogFunction: null
    property string statusText: ""
    // what a failed export names as its cause (empty when the user cancelled)
    property string failureReason: ""

    signal closePage()

    function applyLevel() {
        if (logger && levelBox.currentIndex >= 0)
            logger.setLoggerLevel(logger.logLevelsList[levelBox.currentIndex])
        closePage()
    }
    function exportLogs() {
        if (typeof folderDialogFunction !== "function") // kept: the frame hands the dialog in; a popup shown alone has none
            return
        var start = (cfg && cfg.ctxController) ? cfg.ctxController.getDefaultPath() : ""
        folderDialogFunction(PR.const_DLG_EXPORT_LOGS, start)
    }

    anchors.fill: parent

    Connections {
        target: popup.logger
        function onExportLogSuccess() {
            popup.failureReason = ""
            popup.statusText = PR.const_LOG_EXPORT_SUCCESS
        }
        // The reason is there only while the failure is signalled.
        function onExportLogFailed() {
            popup.failureReason = popup.logger.exportFailureReason()
            popup.statusText = PR.const_LOG_EXPORT_FAILED
        }
    }

    TovrekPopupFrame {
        headerText: PR.const_LOGGING_TITLE
        boxWidth: PR.const_LOGGING_POPUP_WIDTH
        boxHeight: PR.const_LOGGING_POPUP_HEIGHT
        scaleX: popup.cfg ? popup.cfg.screenScaleX : 1.0
        scaleY: popup.cfg ? popup.cfg.screenScaleY : 1.0
        onCloseRequested: popup.closePage()

        Column {
            visible: popup.statusText === ""
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8
            TovrekTitleLabel { lbl_text: PR.const_LOG_LEVEL_LABEL }
            ComboBox {
                id: levelBox
                objectName: "logLevelBox"
                width: parent.width
                model: popup.logger ? popup.logger.logLevelsList : []
                currentIndex: popup.logger ? popup.logger.currentIndex : 0
            }
        }
        Column {
            visible: popup.statusText !== ""
            anchors.centerIn: parent
            width: parent.width
            spacing: 8
            TovrekTitleLabel {
                objectName: "logStatus"
                anchors.horizontalCenter: parent.horizontalCenter
                lbl_text: popup.statusText
                lbl_pixelSize: Number(PR.const_FONT_SIZE_16)
            }
            TovrekTitleLabel {
                objectName: "logFailureReason"
                visible: popup.failureReason !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                lbl_text: popup.failureReason
            }
        }
        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 8
            TovrekButton { visible: popup.statusText === ""; lbl_text: PR.const_EXPORT; onClickedList: popup.exportLogs() }
            TovrekButton { visible: popup.statusText === ""; lbl_text: PR.const_OK; onClickedList: popup.applyLevel() }
            TovrekButton { lbl_text: PR.const_CLOSE; onClickedList: popup.closePage() }
        }
    }
}
