import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import FileSource 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// Before a library snapshot export whose firmware or parts-finder packages are not
// all downloaded: the user chooses to export what is there or to download first.
// The choices are the sync modes of the run the frame then starts.
Item {
    id: popup
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property var cloudSync: cfg ? cfg.ctxSyncWithCloud : null
    // as the sync object reports them when the window opens
    property bool hasFwSynced: cloudSync ? cloudSync.hasFwSynced === true : true
    property bool hasPfSynced: cloudSync ? cloudSync.hasPfSynced === true : true
    // The first choice of each group, preselected, is MANUAL: export what is there.
    property int fwChoice: Enums.CloudSyncMode.MANUAL
    property int pfChoice: Enums.PfCloudSyncMode.MANUAL
    readonly property bool downloadFirst: fwChoice !== Enums.CloudSyncMode.MANUAL
                                          || pfChoice !== Enums.PfCloudSyncMode.MANUAL
    readonly property string mainButtonText: downloadFirst ? PR.const_EXPORT_DOWNLOAD_AND_EXPORT : PR.const_EXPORT_ONLY
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    signal closePage()
    signal forceCloudSyncBeforeExport(int fwSync, int pfSync, int fixSync, int gdtfSync)
    signal exportCloud()

    function confirm() {
        if (downloadFirst)
            forceCloudSyncBeforeExport(fwChoice, pfChoice, Enums.CloudSyncMode.AUTO_DOWNLOAD_ALL,
                                       Enums.CloudSyncMode.AUTO_DOWNLOAD_ALL)
        else
            exportCloud()
        closePage()
    }

    anchors.fill: parent

    TovrekPopupFrame {
        headerText: PR.const_EXPORT_PREPARE_TITLE
        boxWidth: PR.const_EXPORT_PREPARE_POPUP_WIDTH
        boxHeight: PR.const_EXPORT_PREPARE_POPUP_HEIGHT
        scaleX: popup.scaleX
        scaleY: popup.scaleY
        onCloseRequested: popup.closePage()

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8 * popup.scaleY
            // The choices' circles as the check boxes draw theirs: white, rimmed, marked in
            // the selection colour. The style fills them with the box's own colour and
            // rims them darker still, which leaves them unseen on the dark box.
            palette.base: ThemeHandler.chkUnselected_color
            palette.window: ThemeHandler.chkUnselectedBorder_color
            palette.text: ThemeHandler.chkSelected_color
            Text {
                width: parent.width
                text: PR.const_EXPORT_PREPARE_MESSAGE
                wrapMode: Text.WordWrap
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_13) * popup.scaleY
            }
            Column {
                objectName: "exportFirmwareGroup"
                visible: !popup.hasFwSynced
                width: parent.width
                TovrekTitleLabel { lbl_text: PR.const_EXPORT_PREPARE_FW_GROUP }
                ButtonGroup { id: fwGroup }
                RadioButton {
                    objectName: "fwOnlyDownloaded"
                    ButtonGroup.group: fwGroup
                    text: PR.const_EXPORT_ONLY_DOWNLOADED
                    checked: popup.fwChoice === Enums.CloudSyncMode.MANUAL
                    onClicked: popup.fwChoice = Enums.CloudSyncMode.MANUAL
                }
                RadioButton {
                    objectName: "fwLatest"
                    ButtonGroup.group: fwGroup
                    text: PR.const_EXPORT_FW_LATEST
                    checked: popup.fwChoice === Enums.CloudSyncMode.AUTO_DOWNLOAD_LATEST
                    onClicked: popup.fwChoice = Enums.CloudSyncMode.AUTO_DOWNLOAD_LATEST
                }
                RadioButton {
                    objectName: "fwAll"
                    ButtonGroup.group: fwGroup
                    text: PR.const_EXPORT_FW_ALL
                    checked: popup.fwChoice === Enums.CloudSyncMode.AUTO_DOWNLOAD_ALL
                    onClicked: popup.fwChoice = Enums.CloudSyncMode.AUTO_DOWNLOAD_ALL
                }
            }
            Column {
                objectName: "exportPartsFinderGroup"
                visible: !popup.hasPfSynced
                width: parent.width
                TovrekTitleLabel { lbl_text: PR.const_EXPORT_PREPARE_PF_GROUP }
                ButtonGroup { id: pfGroup }
                RadioButton {
                    objectName: "pfOnlyDownloaded"
                    ButtonGroup.group: pfGroup
                    text: PR.const_EXPORT_ONLY_DOWNLOADED
                    checked: popup.pfChoice === Enums.PfCloudSyncMode.MANUAL
                    onClicked: popup.pfChoice = Enums.PfCloudSyncMode.MANUAL
                }
                RadioButton {
                    objectName: "pfAll"
                    ButtonGroup.group: pfGroup
                    text: PR.const_EXPORT_PF_ALL
                    checked: popup.pfChoice === Enums.PfCloudSyncMode.AUTO_DOWNLOAD_ALL
                    onClicked: popup.pfChoice = Enums.PfCloudSyncMode.AUTO_DOWNLOAD_ALL
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 8 * popup.scaleX
            TovrekButton {
                objectName: "exportPrepareMain"
                width: Math.max(implicitWidth, 130 * popup.scaleX)
                lbl_text: popup.mainButtonText
                onClickedList: popup.confirm()
            }
            TovrekButton { objectName: "exportPrepareCancel"; lbl_text: PR.const_CANCEL_SMALL; onClickedList: popup.closePage() }
        }
    }
}
