import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The cloud sync mode chooser: one firmware mode and one parts-finder mode. A
// change is only recorded in the configuration's temporary indexes; the window
// that holds the chooser confirms it.
ColumnLayout {
    id: chooser
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0

    spacing: 6

    TovrekTitleLabel { lbl_text: qsTr("Synchronization Mode") }
    RowLayout {
        spacing: 8
        TovrekTitleLabel { lbl_text: qsTr("Fixture Firmware :"); Layout.fillWidth: true }
        ComboBox {
            objectName: "fwSyncModeBox"
            Layout.preferredWidth: 180 * chooser.scaleX
            model: chooser.cfg ? chooser.cfg.fwCloudSyncList : []
            currentIndex: chooser.cfg ? chooser.cfg.fwCloudSyncComboIndex : 0
            onActivated: function(index) { if (chooser.cfg) chooser.cfg.tempFwCloudSyncComboIndex = index }
        }
    }
    RowLayout {
        spacing: 8
        TovrekTitleLabel { lbl_text: qsTr("Partsfinder Models :"); Layout.fillWidth: true }
        ComboBox {
            objectName: "pfSyncModeBox"
            Layout.preferredWidth: 180 * chooser.scaleX
            model: chooser.cfg ? chooser.cfg.pfCloudSyncList : []
            currentIndex: chooser.cfg ? chooser.cfg.pfCloudSyncComboIndex : 0
            onActivated: function(index) { if (chooser.cfg) chooser.cfg.tempPfCloudSyncComboIndex = index }
        }
    }
}
