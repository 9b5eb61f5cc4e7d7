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
    readonly property var gc: globalConfig

    signal closePage()

    function save() {
        if (!gc)
            return
        var theme = gc.themeList[themeBox.currentIndex]
        gc.storeValue(PR.const_KEY_THEME_MODE, theme)
        gc.themeColor = theme
        var readout = gc.channelReadoutList[readoutBox.currentIndex]
        gc.storeValue(PR.const_KEY_STANDALONE_TYPE, readout)
        gc.standAloneValueType = readout
        var fw = gc.fwCloudSyncList[fwBox.currentIndex]
        gc.storeValue(PR.const_KEY_FW_SYNC_MODE, fw)
        gc.fwCloudSyncValueType = fw
        var pf = gc.pfCloudSyncList[pfBox.currentIndex]
        gc.storeValue(PR.const_KEY_PF_SYNC_MODE, pf)
        gc.pfCloudSyncValueType = pf
        closePage()
    }

    anchors.fill: parent

    TovrekPopupFrame {
        headerText: PR.const_PREFERENCES_TITLE
        boxWidth: PR.const_PREFERENCE_POPUP_WIDTH
        boxHeight: PR.const_PREFERENCE_POPUP_HEIGHT
        scaleX: popup.gc ? popup.gc.screenScaleX : 1.0
        scaleY: popup.gc ? popup.gc.screenScaleY : 1.0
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
                model: popup.gc ? popup.gc.themeList : []
                currentIndex: popup.gc ? popup.gc.getThemeIndex(popup.gc.themeColor) : 0
            }
            TovrekTitleLabel { lbl_text: PR.const_CHANNEL_READOUT_LABEL }
            ComboBox {
                id: readoutBox
                Layout.fillWidth: true
                model: popup.gc ? popup.gc.channelReadoutList : []
                currentIndex: popup.gc ? popup.gc.getStandAloneValueTypeIndex(popup.gc.standAloneValueType) : 0
            }
            TovrekTitleLabel { lbl_text: PR.const_FW_SYNC_LABEL }
            ComboBox {
                id: fwBox
                Layout.fillWidth: true
                model: popup.gc ? popup.gc.fwCloudSyncList : []
                currentIndex: popup.gc ? popup.gc.getfwCloudSyncIndex(popup.gc.fwCloudSyncValueType) : 0
            }
            TovrekTitleLabel { lbl_text: PR.const_PF_SYNC_LABEL }
            ComboBox {
                id: pfBox
                Layout.fillWidth: true
                model: popup.gc ? popup.gc.pfCloudSyncList : []
                currentIndex: popup.gc ? popup.gc.getpfCloudSyncIndex(popup.gc.pfCloudSyncValueType) : 0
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
