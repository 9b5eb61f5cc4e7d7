import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// The status line at the bottom of every page: cloud sync progress or the last
// sync, and the cable firmware state with its update link.
Rectangle {
    id: footer
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0
    readonly property bool syncing: cfg !== null && (cfg.isCloudSyncing || cfg.isSnapShotSyncing)
    readonly property bool cableLinkActive: cableStateText === PR.const_READY_FOR_UPDATE
                                            || cableStateText === PR.const_AVAILABLE
    readonly property string cableStateText: {
        if (!cfg)
            return ""
        if (cfg.dfuConnectionStatus)
            return PR.const_READY_FOR_UPDATE
        if (!cfg.usbConnectionStatus)
            return PR.const_CABLE_NOT_AVAILABLE
        if (cfg.isLatestDFUAvailable)
            return PR.const_AVAILABLE
        // Up to date only when the cable's version was read and is not older.
        if (cfg.usbVersion === "")
            return PR.const_CABLE_VERSION_UNKNOWN
        return PR.const_UP_TO_DATE
    }
    readonly property string leftText: syncing ? "" : PR.const_LAST_CLOUD_SYNC + " " + (cfg ? cfg.lastSync : "")

    implicitHeight: PR.const_FOOTER_HEIGHT * scaleY
    color: ThemeHandler.menuBarPallet_color
    border.width: 1
    border.color: ThemeHandler.menuBarPalletBorder_color

    // The window draws its border over the lowest pixels of the page area (which lies
    // 1 px inside the window; the border is PR.const_WINDOW_BORDER wide), and every page
    // ends in its footer: what the footer shows is centred in the part above the border.
    Item {
        id: shown
        objectName: "footerShownArea"
        anchors.fill: parent
        anchors.bottomMargin: PR.const_WINDOW_BORDER - 1
    }

    Row {
        id: syncRow
        objectName: "footerSyncRow"
        visible: footer.syncing
        anchors.left: parent.left
        anchors.leftMargin: 8 * footer.scaleX
        anchors.verticalCenter: shown.verticalCenter
        spacing: 8 * footer.scaleX
        Text {
            objectName: "footerSyncType"
            text: footer.cfg ? footer.cfg.m_syncFileType : ""
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_11) * footer.scaleY
            anchors.verticalCenter: parent.verticalCenter
        }
        ProgressBar {
            objectName: "footerSyncProgress"
            width: 160 * footer.scaleX
            height: Math.min(implicitHeight, shown.height)
            from: 0
            to: footer.cfg ? footer.cfg.m_syncFilesTotal : 10
            value: footer.cfg ? footer.cfg.m_syncFilesCount : 0
            anchors.verticalCenter: parent.verticalCenter
        }
        TovrekButton {
            objectName: "footerCancelButton"
            visible: footer.cfg !== null && footer.cfg.isCloudSyncing
            lbl_text: PR.const_CANCEL_SMALL
            height: shown.height - 2
            anchors.verticalCenter: parent.verticalCenter
            onClickedList: if (footer.cfg && footer.cfg.ctxSyncWithCloud) footer.cfg.ctxSyncWithCloud.stopSync()
        }
        Text {
            objectName: "footerSyncValue"
            text: footer.cfg ? footer.cfg.m_syncFileValue : ""
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_11) * footer.scaleY
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        objectName: "footerLastSync"
        visible: !footer.syncing
        anchors.left: parent.left
        anchors.leftMargin: 8 * footer.scaleX
        anchors.right: cableRow.left
        anchors.rightMargin: 8 * footer.scaleX
        anchors.verticalCenter: shown.verticalCenter
        // a failed run's text names each package on a line of its own: the footer
        // shows its first line, the whole text shows while the pointer rests on it
        text: footer.leftText.split("\n")[0]
        elide: Text.ElideRight
        MouseArea {
            id: lastSyncHover
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
        ToolTip.visible: lastSyncHover.containsMouse && (truncated || footer.leftText !== text)
        ToolTip.text: footer.leftText
        color: ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_11) * footer.scaleY
    }

    Row {
        id: cableRow
        anchors.right: parent.right
        anchors.rightMargin: 8 * footer.scaleX
        anchors.verticalCenter: shown.verticalCenter
        spacing: 6 * footer.scaleX
        Text {
            text: PR.const_CABLE_UPDATE_AVAILABLE_Q
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_11) * footer.scaleY
        }
        Text {
            objectName: "footerCableState"
            visible: !(footer.cfg && footer.cfg.mcc_ProgressVisible)
            text: footer.cableStateText
            color: footer.cableLinkActive ? PR.const_LIGHT_BLUE : ThemeHandler.text_color
            font.underline: footer.cableLinkActive
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_11) * footer.scaleY
            MouseArea {
                anchors.fill: parent
                enabled: footer.cableLinkActive
                cursorShape: footer.cableLinkActive ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: if (footer.cfg) footer.cfg.mccAvailable()
            }
        }
        ProgressBar {
            visible: footer.cfg !== null && footer.cfg.mcc_ProgressVisible
            width: 120 * footer.scaleX
            height: Math.min(implicitHeight, shown.height)
            from: footer.cfg ? footer.cfg.mcc_MinProgress : 0
            to: footer.cfg ? footer.cfg.mcc_MaxProgress : 0
            value: footer.cfg ? footer.cfg.mcc_ValProgress : 0
        }
    }
}
