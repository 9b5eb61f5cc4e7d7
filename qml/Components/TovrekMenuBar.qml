import QtQuick
import Quarvo.screenid 1.0
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR
import "../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The menu bar: the four drop-down menu icons, the page icons, the administrator
// page icons and, at the right, the link and discovery status.
Rectangle {
    id: bar
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0
    readonly property real iconSize: PR.const_MENU_ICON_SIZE * scaleX
    readonly property var rdmController: cfg ? cfg.ctxRdmController : null
    readonly property var controller: cfg ? cfg.ctxController : null

    // discovery indicator: blinks while discovery runs and for 50 ticks after
    property int discoveryBlinkInterval: 100
    property int discoveryIdleTicks: 50
    property bool discoveryGreen: false
    property int discoveryIdleCount: 0
    readonly property alias discoveryTimerRunning: discoveryTimer.running

    readonly property bool isAuthenticated: controller !== null && controller.authenticate === true
    readonly property bool isHighLevel: isAuthenticated && controller.authenticateLevel === PR.const_ADMIN_LEVEL_HIGH
    readonly property bool refreshUsable: cfg !== null && !cfg.isRDMSuportedPage && !cfg.standAloneCreateEditWindowVisible
    readonly property int fixtureCount: {
        if (!cfg)
            return 0
        if (cfg.currentPage === ScreenIds.standAlone) {
            var sel = cfg.ctxRdmConfigure ? cfg.ctxRdmConfigure.selectTableModel : null
            return sel ? sel.standAloneDeviceDiscoveredCount : 0
        }
        var vm = cfg.ctxRdmParameterVM
        return vm ? vm.artNetDeviceDiscoveredCount + vm.orbanisCableDeviceDiscoveredCount : 0
    }
    readonly property string networkToolTip: !cfg || !cfg.ethConnectionStatus ? PR.const_ETH_DISCONNECTED
                                             : (rdmController && rdmController.ethernetStatus !== "") ? PR.const_ETH_OCCUPIED
                                             : PR.const_ETH_OK
    readonly property string cableToolTip: !cfg || !cfg.usbConnectionStatus ? PR.const_CABLE_DISCONNECTED
                                           : cfg.isLatestDFUAvailable ? PR.const_CABLE_NOT_LATEST : PR.const_CABLE_OK

    // Opens the named drop-down menu under its icon (or closes the open one).
    function menuIconClicked(name, icon) {
        if (!cfg || cfg.isFwUploading)
            return
        cfg.menuClicked = !cfg.menuClicked
        if (cfg.menuClicked)
            showMenu(name, icon)
    }
    function menuIconEntered(name, icon) {
        if (!cfg || !cfg.menuClicked || menuVisible(name))
            return
        cfg.ieMenuVisible = false
        cfg.settingsMenuVisible = false
        cfg.toolsMenuVisible = false
        cfg.supportMenuVisible = false
        showMenu(name, icon)
    }
    function menuVisible(name) {
        return name === "ie" ? cfg.ieMenuVisible : name === "settings" ? cfg.settingsMenuVisible
             : name === "tools" ? cfg.toolsMenuVisible : cfg.supportMenuVisible
    }
    function showMenu(name, icon) {
        cfg.cusLeftMargin = icon.mapToItem(bar, 0, 0).x
        cfg.ieMenuVisible = name === "ie"
        cfg.settingsMenuVisible = name === "settings"
        cfg.toolsMenuVisible = name === "tools"
        cfg.supportMenuVisible = name === "help"
    }

    function discoveryTick() {
        var started = rdmController !== null && rdmController.isDiscoveryStarted === true
        if (!started) {
            if (discoveryIdleCount >= discoveryIdleTicks) {
                discoveryIdleCount = 0
                discoveryTimer.stop()
                discoveryGreen = false
                return
            }
            discoveryIdleCount++
        }
        discoveryGreen = !discoveryGreen
    }
    function refreshDiscovery() {
        if (!refreshUsable || !rdmController)
            return
        Log.info("Triggered onDiscoveryRefresh")
        refreshAnimation.restart()
        rdmController.onDiscoveryRefresh()
    }

    implicitHeight: PR.const_MENU_BAR_HEIGHT * scaleY
    color: ThemeHandler.menuBarPallet_color
    border.width: 1
    border.color: ThemeHandler.menuBarPalletBorder_color

    Timer {
        id: discoveryTimer
        interval: bar.discoveryBlinkInterval
        repeat: true
        onTriggered: bar.discoveryTick()
    }
    Connections {
        target: bar.rdmController
        function onIsDiscoveryStartedChanged() {
            if (bar.rdmController.isDiscoveryStarted) {
                if (!discoveryTimer.running)
                    discoveryTimer.start()
            } else {
                bar.discoveryIdleCount = 0
            }
        }
    }

    // ------------------------------------------------------------ drop-down menu icons
    Row {
        id: menuIcons
        anchors.left: parent.left
        anchors.leftMargin: 8 * bar.scaleX
        anchors.verticalCenter: parent.verticalCenter
        spacing: PR.const_MENU_ICON_SPACING * bar.scaleX
        TovrekMenuIcon {
            id: ieIcon; objectName: "menuIcon_ie"; size: bar.iconSize
            source: PR.const_IMG_MENU_IMPORT_EXPORT; toolText: PR.const_MENU_IMPORT_EXPORT
            isSelected: bar.cfg !== null && bar.cfg.ieMenuVisible
            onClicked: bar.menuIconClicked("ie", ieIcon); onEntered: bar.menuIconEntered("ie", ieIcon)
        }
        TovrekMenuIcon {
            id: settingsIcon; objectName: "menuIcon_settings"; size: bar.iconSize
            source: PR.const_IMG_MENU_SETTINGS; toolText: PR.const_MENU_SETTINGS
            isSelected: bar.cfg !== null && bar.cfg.settingsMenuVisible
            onClicked: bar.menuIconClicked("settings", settingsIcon); onEntered: bar.menuIconEntered("settings", settingsIcon)
        }
        TovrekMenuIcon { visible: false; size: bar.iconSize; source: PR.const_IMG_MENU_UNDO; toolText: PR.const_MENU_UNDO }
        TovrekMenuIcon { visible: false; size: bar.iconSize; source: PR.const_IMG_MENU_REDO; toolText: PR.const_MENU_REDO }
        TovrekMenuIcon {
            id: toolsIcon; objectName: "menuIcon_tools"; size: bar.iconSize
            source: PR.const_IMG_MENU_TOOLS; toolText: PR.const_MENU_TOOLS
            isSelected: bar.cfg !== null && bar.cfg.toolsMenuVisible
            onClicked: bar.menuIconClicked("tools", toolsIcon); onEntered: bar.menuIconEntered("tools", toolsIcon)
        }
        TovrekMenuIcon {
            id: helpIcon; objectName: "menuIcon_help"; size: bar.iconSize
            source: PR.const_IMG_MENU_HELP; toolText: PR.const_MENU_HELP
            isSelected: bar.cfg !== null && bar.cfg.supportMenuVisible
            onClicked: bar.menuIconClicked("help", helpIcon); onEntered: bar.menuIconEntered("help", helpIcon)
        }
    }

    // ------------------------------------------------------------ page icons
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        spacing: PR.const_PAGE_ICON_SPACING * bar.scaleX
        Repeater {
            model: [
                { id: ScreenIds.fixtureUpdate, pic: PR.const_IMG_PAGE_FIRMWARE, tip: PR.const_NAV_FIRMWARE, admin: 0 },
                { id: ScreenIds.rdm, pic: PR.const_IMG_PAGE_RDM, tip: PR.const_NAV_RDM, admin: 0 },
                { id: ScreenIds.rdmSettingsTemplate, pic: PR.const_IMG_PAGE_FIXTURE_CONFIG, tip: PR.const_NAV_FIXTURE_CONFIG, admin: 0 },
                { id: ScreenIds.standAlone, pic: PR.const_IMG_PAGE_STANDALONE, tip: PR.const_NAV_STANDALONE, admin: 0 },
                { id: ScreenIds.gdtf, pic: PR.const_IMG_PAGE_GDTF, tip: PR.const_NAV_GDTF, admin: 0 },
                { id: ScreenIds.partsFinder, pic: PR.const_IMG_PAGE_PARTSFINDER, tip: PR.const_NAV_PARTSFINDER, admin: 0 },
                { id: ScreenIds.fileManagement, pic: PR.const_IMG_PAGE_FW_ADMIN, tip: PR.const_NAV_FW_ADMIN, admin: 1 },
                { id: ScreenIds.tovrekFixture, pic: PR.const_IMG_PAGE_TF_ADMIN, tip: PR.const_NAV_TF_ADMIN, admin: 2 },
                { id: ScreenIds.adminPartsFinder, pic: PR.const_IMG_PAGE_PF_ADMIN, tip: PR.const_NAV_PF_ADMIN, admin: 2 }
            ]
            delegate: TovrekMenuIcon {
                required property var modelData
                objectName: "pageIcon_" + modelData.id
                size: bar.iconSize
                source: modelData.pic
                toolText: modelData.tip
                visible: modelData.admin === 0 || (modelData.admin === 1 ? bar.isAuthenticated : bar.isHighLevel)
                isSelected: bar.cfg !== null && bar.cfg.currentPage === modelData.id
                onClicked: if (bar.cfg) bar.cfg.navigatePage(modelData.id)
            }
        }
    }

    // ------------------------------------------------------------ status area (right to left)
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8 * bar.scaleX
        anchors.verticalCenter: parent.verticalCenter
        spacing: PR.const_MENU_ICON_SPACING * bar.scaleX
        layoutDirection: Qt.RightToLeft
        TovrekMenuIcon { visible: false; size: bar.iconSize; source: PR.const_IMG_LOCK; toolText: PR.const_LOCK_SCREEN }
        TovrekMenuIcon {
            objectName: "networkStatus"
            size: bar.iconSize
            toolText: bar.networkToolTip
            source: bar.networkToolTip === PR.const_ETH_DISCONNECTED ? PR.const_IMG_ETH_DISCONNECTED
                  : bar.networkToolTip === PR.const_ETH_OCCUPIED ? PR.const_IMG_ETH_ERROR : PR.const_IMG_ETH_CONNECTED
        }
        TovrekMenuIcon {
            objectName: "cableStatus"
            size: bar.iconSize
            toolText: bar.cableToolTip
            source: bar.cableToolTip === PR.const_CABLE_DISCONNECTED ? PR.const_IMG_CABLE_DISCONNECTED
                                                                     : PR.const_IMG_CABLE_CONNECTED
        }
        TovrekMenuIcon {
            objectName: "discoveryStatus"
            size: bar.iconSize
            toolText: PR.const_DISCOVERY_STATUS
            source: bar.discoveryGreen ? PR.const_IMG_RDM_GREEN : PR.const_IMG_RDM_RED
        }
        TovrekMenuIcon {
            objectName: "refreshDiscovery"
            size: bar.iconSize
            enabled: bar.refreshUsable
            toolText: bar.refreshUsable ? PR.const_REFRESH_DISCOVERY : PR.const_REFRESH_NOT_SUPPORTED
            source: PR.const_IMG_REFRESH
            onClicked: bar.refreshDiscovery()
            SequentialAnimation on imageRotation {
                id: refreshAnimation
                running: false
                NumberAnimation { from: 0; to: 180; duration: 250 }
                PropertyAction { value: 0 }
            }
        }
        Rectangle {
            objectName: "fixtureCount"
            visible: bar.refreshUsable
            width: PR.const_FIXTURE_COUNT_WIDTH * bar.scaleX
            height: PR.const_FIXTURE_COUNT_HEIGHT * bar.scaleY
            anchors.verticalCenter: parent.verticalCenter
            // a read-only display: the theme's text on its panel colour, not an input field's grey
            color: ThemeHandler.searchPallet_color
            border.width: 1
            border.color: ThemeHandler.textFieldBorder_color
            radius: 2
            Text {
                anchors.centerIn: parent
                text: ("0000" + Math.max(0, Math.min(9999, bar.fixtureCount))).slice(-4)
                color: ThemeHandler.text_color
                font.family: "monospace"
                font.pixelSize: Number(PR.const_FONT_SIZE_14) * bar.scaleY
            }
        }
    }
}
