import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// Preferences: theme, channel read-out and the two cloud sync modes; OK stores
// them, CANCEL leaves everything as it was.
Item {
    id: popup
    property var globalConfig: null
    readonly property var cfg: globalConfig

    signal closePage()

    function save() {
        if (!cfg)
            return
        var theme = cfg.themeList[themeBox.currentIndex]
        cfg.storeValue(PR.const_KEY_THEME_MODE, theme)
        cfg.themeColor = theme
        var readout = cfg.channelReadoutList[readoutBox.currentIndex]
        cfg.storeValue(PR.const_KEY_STANDALONE_TYPE, readout)
        cfg.standAloneValueType = readout
        var fw = cfg.fwCloudSyncList[fwBox.currentIndex]
        cfg.storeValue(PR.const_KEY_FW_SYNC_MODE, fw)
        cfg.fwCloudSyncValueType = fw
        var pf = cfg.pfCloudSyncList[pfBox.currentIndex]
        cfg.storeValue(PR.const_KEY_PF_SYNC_MODE, pf)
        cfg.pfCloudSyncValueType = pf
        // the new modes take effect with a run right away
        if (cfg.ctxSyncWithCloud)
            cfg.ctxSyncWithCloud.forceNewSync()
        closePage()
    }

    anchors.fill: parent

    TovrekPopupFrame {
        headerText: PR.const_PREFERENCES_TITLE
        boxWidth: PR.const_PREFERENCE_POPUP_WIDTH
        boxHeight: PR.const_PREFERENCE_POPUP_HEIGHT
        scaleX: popup.cfg ? popup.cfg.screenScaleX : 1.0
        scaleY: popup.cfg ? popup.cfg.screenScaleY : 1.0
        onCloseRequested: popup.closePage()

        GridLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            columns: 2
            rowSpacing: 4
            TovrekTitleLabel { lbl_text: PR.const_THEME_LABEL }
            ComboBox {
                id: themeBox
                objectName: "themeBox"
                Layout.fillWidth: true
                model: popup.cfg ? popup.cfg.themeList : []
                currentIndex: popup.cfg ? popup.cfg.getThemeIndex(popup.cfg.themeColor) : 0
            }
            TovrekTitleLabel { lbl_text: PR.const_CHANNEL_READOUT_LABEL }
            ComboBox {
                id: readoutBox
                Layout.fillWidth: true
                model: popup.cfg ? popup.cfg.channelReadoutList : []
                currentIndex: popup.cfg ? popup.cfg.getStandAloneValueTypeIndex(popup.cfg.standAloneValueType) : 0
            }
            TovrekTitleLabel { lbl_text: PR.const_FW_SYNC_LABEL }
            ComboBox {
                id: fwBox
                Layout.fillWidth: true
                model: popup.cfg ? popup.cfg.fwCloudSyncList : []
                currentIndex: popup.cfg ? popup.cfg.getfwCloudSyncIndex(popup.cfg.fwCloudSyncValueType) : 0
            }
            TovrekTitleLabel { lbl_text: PR.const_PF_SYNC_LABEL }
            ComboBox {
                id: pfBox
                Layout.fillWidth: true
                model: popup.cfg ? popup.cfg.pfCloudSyncList : []
                currentIndex: popup.cfg ? popup.cfg.getpfCloudSyncIndex(popup.cfg.pfCloudSyncValueType) : 0
            }
        }
        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 8
            TovrekButton { objectName: "preferencesOk"; lbl_text: PR.const_OK; onClickedList: popup.save() }
            TovrekButton { lbl_text: PR.const_CANCEL; onClickedList: popup.closePage() }
        }
    }
}
