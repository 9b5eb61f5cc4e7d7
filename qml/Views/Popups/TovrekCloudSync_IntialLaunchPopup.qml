import QtQuick
import Quarvo.theme 1.0
import "../../Components"
import "../Common" as Common
import "../../../other/QuarvoConst.js" as PR

// The first-start window: the user chooses the firmware and parts-finder cloud
// sync modes once; OK stores both, starts the cloud sync and lets the main window
// load. Shown in a window of its own, whose context holds copies of the main
// context's service objects.
Rectangle {
    id: popup
    objectName: "initialCloudSyncPopup"
    readonly property real scaleX: config.screenScaleX
    readonly property real scaleY: config.screenScaleY

    // Without a change the stored texts are the lists' defaults.
    function confirm() {
        if (config.tempFwCloudSyncComboIndex !== -1) {
            config.fwCloudSyncValueType = config.fwCloudSyncList[config.tempFwCloudSyncComboIndex]
            config.tempFwCloudSyncComboIndex = -1
        }
        if (config.tempPfCloudSyncComboIndex !== -1) {
            config.pfCloudSyncValueType = config.pfCloudSyncList[config.tempPfCloudSyncComboIndex]
            config.tempPfCloudSyncComboIndex = -1
        }
        config.storeValue(PR.const_KEY_FW_SYNC_MODE, config.fwCloudSyncValueType)
        config.storeValue(PR.const_KEY_PF_SYNC_MODE, config.pfCloudSyncValueType)
        if (config.ctxSyncWithCloud)
            config.ctxSyncWithCloud.startCloudSync()
        if (config.ctxUtils)
            config.ctxUtils.closeInitialCloudSyncDialog()
    }

    // Its own configuration, which must not end the application's work when this
    // window goes away.
    Common.GlobalConfig { id: config; objectName: "initialCloudSyncConfig"; ownsApplicationLifetime: false }

    color: ThemeHandler.popupPallet_color
    border.width: 1
    border.color: ThemeHandler.popupPalletBorder_color

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 1
        height: PR.const_POPUP_HEADER_HEIGHT * popup.scaleY
        color: ThemeHandler.popupHeader_color
        TovrekTitleLabel {
            objectName: "initialCloudSyncTitle"
            anchors.left: parent.left
            anchors.leftMargin: 12 * popup.scaleX
            anchors.verticalCenter: parent.verticalCenter
            lbl_text: PR.const_CLOUD_SYNC_SETTINGS_TITLE
            lbl_pixelSize: Number(PR.const_FONT_SIZE_15)
        }
    }

    TovrekCloudSyncDialog {
        objectName: "initialCloudSyncChooser"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16 * popup.scaleX
        globalConfig: config
    }

    TovrekButton {
        objectName: "initialCloudSyncOk"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16 * popup.scaleX
        lbl_text: PR.const_OK
        onClickedList: popup.confirm()
    }
}
