import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../../other/QuarvoConst.js" as PR

// The cloud sync mode chooser: one firmware mode and one parts-finder mode. A
// change is only recorded in the configuration's temporary indexes; the window
// that holds the chooser confirms it. Every text is shown whole: the boxes are at
// least as wide as their widest choice, the labels as their text. Both boxes have one
// width, so that they stand one above the other in a column.
ColumnLayout {
    id: chooser
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real boxWidth: Math.max(PR.const_SYNC_MODE_COMBO_WIDTH * scaleX, fwBox.implicitWidth, pfBox.implicitWidth)

    spacing: 6

    TovrekTitleLabel { objectName: "syncModeLabel"; lbl_text: PR.const_SYNC_MODE_LABEL }
    RowLayout {
        spacing: 8
        TovrekTitleLabel {
            objectName: "fwSyncModeLabel"
            lbl_text: PR.const_SYNC_FW_ROW_LABEL
            Layout.fillWidth: true
            Layout.minimumWidth: implicitWidth
        }
        ComboBox {
            id: fwBox
            objectName: "fwSyncModeBox"
            implicitContentWidthPolicy: ComboBox.WidestText
            Layout.preferredWidth: chooser.boxWidth
            model: chooser.cfg ? chooser.cfg.fwCloudSyncList : []
            currentIndex: chooser.cfg ? chooser.cfg.fwCloudSyncComboIndex : 0
            onActivated: function(index) { if (chooser.cfg) chooser.cfg.tempFwCloudSyncComboIndex = index }
        }
    }
    RowLayout {
        spacing: 8
        TovrekTitleLabel {
            objectName: "pfSyncModeLabel"
            lbl_text: PR.const_SYNC_PF_ROW_LABEL
            Layout.fillWidth: true
            Layout.minimumWidth: implicitWidth
        }
        ComboBox {
            id: pfBox
            objectName: "pfSyncModeBox"
            implicitContentWidthPolicy: ComboBox.WidestText
            Layout.preferredWidth: chooser.boxWidth
            model: chooser.cfg ? chooser.cfg.pfCloudSyncList : []
            currentIndex: chooser.cfg ? chooser.cfg.pfCloudSyncComboIndex : 0
            onActivated: function(index) { if (chooser.cfg) chooser.cfg.tempPfCloudSyncComboIndex = index }
        }
    }
}
