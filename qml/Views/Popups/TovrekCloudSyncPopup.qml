import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// The sync window of a library snapshot export: the run's progress, its error or
// its end, after which the export's file dialog follows (the frame counts down).
// Closing it (close button, Escape, OK) lets the frame drop the export and stop a
// run still under way.
Item {
    id: popup
    property var globalConfig: null
    readonly property var cfg: globalConfig

    signal closePage()
    signal exportCloud()

    // "error", "progress" or "done", in this order of precedence
    readonly property string view: !cfg ? "done" : cfg.isCloudSyncError ? "error" : cfg.isCloudSyncing ? "progress" : "done"
    readonly property string headingText: !cfg ? PR.const_CLOUD_SYNC_LAST_HEADING
                                          : cfg.isCloudSyncError ? PR.const_CLOUD_SYNC_ERROR_HEADING
                                          : cfg.isCloudSyncing ? cfg.m_syncFileType
                                          : cfg.isCloudSyncMsgWithoutPg ? PR.const_CLOUD_SYNCING_SUFFIX
                                          : PR.const_CLOUD_SYNC_LAST_HEADING
    readonly property string exportButtonText: PR.const_CLOUD_SYNC_EXPORT_STARTS + " "
                                               + (cfg ? Math.floor(cfg.exportRemainingSeconds) : 0) + "s)"
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    function cancelSync() {
        if (cfg && cfg.ctxSyncWithCloud)
            cfg.ctxSyncWithCloud.stopSync()
    }

    anchors.fill: parent

    TovrekPopupFrame {
        headerText: PR.const_CLOUD_SYNC_POPUP_TITLE
        boxWidth: PR.const_CLOUD_SYNC_POPUP_WIDTH
        boxHeight: PR.const_CLOUD_SYNC_POPUP_HEIGHT
        scaleX: popup.scaleX
        scaleY: popup.scaleY
        onCloseRequested: popup.closePage()

        TovrekTitleLabel {
            id: heading
            objectName: "cloudSyncHeading"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            lbl_text: popup.headingText
        }

        // error view
        Item {
            objectName: "cloudSyncErrorView"
            visible: popup.view === "error"
            anchors.top: heading.bottom
            anchors.topMargin: 8 * popup.scaleY
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            TovrekImage {
                id: errorIcon
                source: PR.const_IMG_WARNING
                width: 32 * popup.scaleX
                height: 32 * popup.scaleY
            }
            // A run that ended part-way says per library what came in, what failed and
            // what was not reached: more lines than the box holds, so they scroll.
            Flickable {
                objectName: "cloudSyncErrorScroll"
                anchors.left: errorIcon.right
                anchors.leftMargin: 10 * popup.scaleX
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: errorOk.top
                anchors.bottomMargin: 6 * popup.scaleY
                clip: true
                contentWidth: width
                contentHeight: errorText.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Text {
                    id: errorText
                    objectName: "cloudSyncErrorText"
                    width: parent.width
                    text: popup.cfg ? popup.cfg.lastSync : ""
                    wrapMode: Text.WordWrap
                    color: ThemeHandler.popupText_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: Number(PR.const_FONT_SIZE_13) * popup.scaleY
                }
            }
            TovrekButton {
                id: errorOk
                objectName: "cloudSyncErrorOk"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                lbl_text: PR.const_OK
                onClickedList: popup.closePage()
            }
        }

        // progress view
        Item {
            objectName: "cloudSyncProgressView"
            visible: popup.view === "progress"
            anchors.top: heading.bottom
            anchors.topMargin: 8 * popup.scaleY
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            Text {
                id: downloaded
                objectName: "cloudSyncDownloaded"
                visible: popup.cfg !== null && popup.cfg.m_syncFileValue !== ""
                text: PR.const_CLOUD_SYNC_DOWNLOADED + (popup.cfg ? popup.cfg.m_syncFileValue : "")
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_13) * popup.scaleY
            }
            ProgressBar {
                objectName: "cloudSyncProgress"
                anchors.top: downloaded.bottom
                anchors.topMargin: 6 * popup.scaleY
                anchors.left: parent.left
                anchors.right: parent.right
                from: 0
                to: popup.cfg ? popup.cfg.m_syncFilesTotal : 10
                value: popup.cfg ? popup.cfg.m_syncFilesCount : 0
            }
            TovrekButton {
                objectName: "cloudSyncCancel"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                enabled: popup.cfg !== null && popup.cfg.isCloudSyncing
                lbl_text: PR.const_CANCEL_SMALL
                onClickedList: popup.cancelSync()
            }
        }

        // done view
        Item {
            objectName: "cloudSyncDoneView"
            visible: popup.view === "done"
            anchors.top: heading.bottom
            anchors.topMargin: 8 * popup.scaleY
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            TovrekImage {
                id: tick
                objectName: "cloudSyncTick"
                visible: !(popup.cfg && popup.cfg.isCloudSyncMsgWithoutPg)
                source: ThemeHandler.isDarkMode ? PR.const_IMG_TICK_WHITE : PR.const_IMG_TICK_BLACK
                width: visible ? 24 * popup.scaleX : 0
                height: 24 * popup.scaleY
            }
            Text {
                objectName: "cloudSyncLastSync"
                anchors.left: tick.right
                anchors.leftMargin: 10 * popup.scaleX
                anchors.right: parent.right
                anchors.verticalCenter: tick.verticalCenter
                text: popup.cfg ? popup.cfg.lastSync : ""
                wrapMode: Text.WordWrap
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_13) * popup.scaleY
            }
            TovrekButton {
                objectName: "cloudSyncExport"
                // offered after a completed run only: a message such as "Checking for
                // Updates..." ends no run, and no export starts from it
                visible: !(popup.cfg && popup.cfg.isCloudSyncMsgWithoutPg)
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: Math.max(implicitWidth, 150 * popup.scaleX)
                lbl_text: popup.exportButtonText
                onClickedList: popup.exportCloud()
            }
        }
    }
}
