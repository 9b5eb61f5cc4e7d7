import QtQuick
import QVSettings 1.0
import FileSource 1.0
import Quarvo.theme 1.0
import Quarvo.screenid 1.0
import "../../../other/QuarvoConst.js" as PR
import "../../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The state every page and popup shares: frame state, value lists of the RDM
// editors, lookups, fonts and the 96-dpi scaling. One per window.
Item {
    id: config

    enum SignalType { KEY_PRESSED, KEY_RELEASED, MSE_CLICKED }
    enum CheckBoxState { CHECKBOX_UNCHECKED, CHECKBOX_CHECKED, CHECKBOX_OVERFLOW }

    // ------------------------------------------------------------ application objects
    // Taken from the context when it has them; a window whose context lacks one
    // (the first-start window) simply has null there. Tests hand in stand-ins.
    property var ctxSettings: typeof Settings !== "undefined" ? Settings : null
    property var ctxController: typeof Controller !== "undefined" ? Controller : null
    property var ctxPfController: typeof PF_Controller !== "undefined" ? PF_Controller : null
    property var ctxSyncWithCloud: typeof syncWithCloud !== "undefined" ? syncWithCloud : null
    property var ctxRdmController: typeof RDM_ControllerObj !== "undefined" ? RDM_ControllerObj : null
    property var ctxRdmConfigure: typeof RDM_ConfigureObj !== "undefined" ? RDM_ConfigureObj : null
    property var ctxRdmParameterVM: typeof RDM_ParameterVM !== "undefined" ? RDM_ParameterVM : null
    property var ctxUtils: typeof utils !== "undefined" ? utils : null
    property var ctxDfuModel: typeof DfuModel !== "undefined" ? DfuModel : null
    property var ctxLogger: typeof TovrekLogger !== "undefined" ? TovrekLogger : null
    property var ctxSplash: typeof splashscreen !== "undefined" ? splashscreen : null
    // Administration pages
    property var ctxFwFilehandler: typeof FwFilehandler !== "undefined" ? FwFilehandler : null
    property var ctxTfFilehandler: typeof TfFilehandler !== "undefined" ? TfFilehandler : null
    property var ctxPfFilehandler: typeof pfFilehandler !== "undefined" ? pfFilehandler : null
    property var ctxXmlParse: typeof XMLParse !== "undefined" ? XMLParse : null
    property real screenScaleX: typeof screenDpiX !== "undefined" ? screenDpiX : 1.0
    property real screenScaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0
    property bool adminMode: typeof IsAdminMode !== "undefined" ? IsAdminMode : false
    readonly property string buildVersion: PR.const_Version

    // Only the main window's configuration may end the application's RDM work when
    // it goes away; the first-start window has one of its own that must not.
    property bool ownsApplicationLifetime: false
    // set once the RDM work has been ended for the closing window
    property bool applicationWorkEnded: false
    // The user chose to close although such work was running.
    property bool closeConfirmed: false
    // A close held back: `work` names, one per line, what closing would cut short;
    // the page frame asks the user, whose yes comes back through confirmClose.
    signal closeHeld(string work)

    // The page area registers itself here; navigation and the DMX popup go through it.
    property var pageArea: null

    // ------------------------------------------------------------ page and menus
    property int currentPage: -1
    property int loadedSts: -1
    property bool menuClicked: false
    property bool ieMenuVisible: false
    property bool settingsMenuVisible: false
    property bool toolsMenuVisible: false
    property bool supportMenuVisible: false
    property real cusLeftMargin: 0
    property bool dmxInfoVisible: false
    property bool isFwUploading: false
    property bool standAloneCreateEditWindowVisible: false
    property int mLastRequestPage: -1
    property bool mLastCCPopupRequested: false
    property bool checkAdmin: false

    // ------------------------------------------------------------ library state
    property int fwFileSource: Enums.NONE
    property int pfFileSource: Enums.NONE
    property int totalFwFiles: ctxController ? ctxController.fwFilesCount : 0
    property int totalGDTFFiles: (ctxRdmConfigure && ctxRdmConfigure.selectTableModel)
                                 ? ctxRdmConfigure.selectTableModel.gdtfFilesCount : 0
    property int totalPfFiles: ctxPfController ? ctxPfController.pfFilesCount : 0
    property int totalCloudFiles: totalFwFiles + totalGDTFFiles + totalPfFiles
    property string firmwareFileLocation: ""
    property string readMeFileLocation: ""
    property string bankFileLocation: ""
    property string k7fwFileLocation: ""

    // ------------------------------------------------------------ cloud sync
    property string m_syncFileType: ""
    property string m_syncFileValue: ""
    property string m_syncFilesSize: ""
    property real m_syncFilesCount: 0.0
    property real m_syncFilesTotal: 10.0
    property bool m_cloudSynchingForExport: false
    property bool isCloudSyncing: false
    property bool isCloudSyncError: false
    property bool isCloudSyncMsgWithoutPg: false
    property bool isSnapShotSyncing: false
    property int syncCompleteShowSeconds: 5
    property int exportRemainingSeconds: syncCompleteShowSeconds
    property string lastSync: storedText(PR.const_KEY_LAST_CLOUD_SYNC)
    property string mDownloadversion: "0.0.0"
    property string mDownloadUrl: "unknown"
    property string mDownloadPopupText: ""

    // ------------------------------------------------------------ cable
    property bool usbConnectionStatus: ctxSettings ? !ctxSettings.isUSB : false
    property bool ethConnectionStatus: ctxSettings ? ctxSettings.isEth : false
    property bool dfuConnectionStatus: ctxSettings ? ctxSettings.isDFU : false
    property bool isLatestDFUAvailable: false
    property string usbVersion: ""
    property string latestUsbVersion: ""
    property bool mcc_ProgressVisible: false
    property real mcc_MaxProgress: 0
    property real mcc_MinProgress: 0
    property real mcc_ValProgress: 0
    property string mcc_PerProgress: ""

    // ------------------------------------------------------------ RDM page
    property bool qRDM_FixtureIdentify: false
    property bool isHighlight: false
    property bool isHighlightAll: false
    property bool isConnectionVisible: false
    property bool isManufactureVisible: false
    property bool isModelVisible: false
    property bool isLabelVisible: false
    // true when the current page does not use RDM (refresh is offered only when false)
    readonly property bool isRDMSuportedPage: currentPage !== ScreenIds.rdm && currentPage !== ScreenIds.rdmSettingsTemplate
                                              && currentPage !== ScreenIds.standAlone

    // ------------------------------------------------------------ preferences
    readonly property var themeList: [PR.const_THEME_DARK, PR.const_THEME_LIGHT, PR.const_THEME_FOLLOW_SYSTEM]
    property string themeColor: {
        var stored = storedText(PR.const_KEY_THEME_MODE)
        if (stored !== "")
            return stored
        return ThemeHandler.isDarkMode ? PR.const_THEME_DARK : PR.const_THEME_LIGHT_DEFAULT
    }
    property int themeComboIndex: getThemeIndex(themeColor)
    readonly property var channelReadoutList: [PR.const_READOUT_PERCENTAGE, PR.const_READOUT_VALUE]
    property string standAloneValueType: storedText(PR.const_KEY_STANDALONE_TYPE)
    property int chreadoutComboIndex: getStandAloneValueTypeIndex(standAloneValueType)
    readonly property var fwCloudSyncList: [PR.const_SYNC_ALL, PR.const_SYNC_LATEST_ONLY, PR.const_SYNC_MANUAL]
    readonly property var pfCloudSyncList: [PR.const_SYNC_ALL, PR.const_SYNC_MANUAL]
    property string fwCloudSyncValueType: storedText(PR.const_KEY_FW_SYNC_MODE, fwCloudSyncList[1])
    property string pfCloudSyncValueType: storedText(PR.const_KEY_PF_SYNC_MODE, pfCloudSyncList[1])
    property int fwCloudSyncComboIndex: getfwCloudSyncIndex(fwCloudSyncValueType)
    property int pfCloudSyncComboIndex: getpfCloudSyncIndex(pfCloudSyncValueType)
    property int tempFwCloudSyncComboIndex: -1
    property int tempPfCloudSyncComboIndex: -1

    // ------------------------------------------------------------ fonts
    FontLoader { id: regularFont; source: "../../../Fonts/Titillium_Web/TitilliumWeb-Regular.woff" }
    FontLoader { id: lightFont; source: "../../../Fonts/Titillium_Web/TitilliumWeb-Light.woff" }
    FontLoader { id: boldFont; source: "../../../Fonts/Titillium_Web/TitilliumWeb-Bold.woff" }
    FontLoader { id: semiBoldFont; source: "../../../Fonts/Titillium_Web/TitilliumWeb-SemiBold.woff" }
    readonly property string titilliumWebRegularFontFamily: regularFont.name
    readonly property string titilliumWebLightFontFamily: lightFont.name
    readonly property string titilliumWebBoldFontFamily: boldFont.name
    readonly property string titilliumWebSemiBoldFontFamily: semiBoldFont.name
    readonly property bool fontsReady: regularFont.status === FontLoader.Ready && lightFont.status === FontLoader.Ready
                                       && boldFont.status === FontLoader.Ready && semiBoldFont.status === FontLoader.Ready

    // ------------------------------------------------------------ value lists of the editors
    readonly property var ip_SequenceList: ["0", "128", "192", "224", "240", "248", "252", "254", "255"]
    readonly property var display_Contrast_SequenceList: ["3", "6", "9", "12", "16", "19", "22", "25", "29", "32",
        "35", "38", "41", "45", "48", "51", "54", "58", "61", "64", "67", "70", "74", "77", "80", "83", "87", "90",
        "93", "96", "100"]
    readonly property var lampList: ["LAMP_OFF", "LAMP_ON", "LAMP_STRIKE", "LAMP_STANDBY", "LAMP_NOT_PRESENT", "LAMP_ERROR"]
    readonly property var boolList: ["No", "Yes"]
    readonly property var enablePanTiltLimitList: ["No", "Yes"]
    readonly property var outdoorList: ["Stop", "Empty Head", "Dry Off", "Safe Parking"]
    readonly property var actionHeaderList: ["Set Factory Defaults", "Warm Fixture Reset", "Cold Fixture Reset",
        "Reset IP Settings", "Reset Pan/Tilt Limits", "Outdoor Actions", "Fan Clean", "Self Test"]
    readonly property var displayAutoOffList: ["Always On", "Auto-Off 2 min", "Auto-Off 5 min", "Auto-Off 10 min", "Always Off"]
    readonly property var displayShowErrorsList: ["Normal", "Silent"]
    readonly property var displayInvertList: ["Normal", "Rotate 180"]
    readonly property var powerStatesList: ["POWER_STATE_FULL_OFF", "POWER_STATE_SHUTDOWN", "POWER_STATE_STANDBY",
        "POWER_STATE_NORMAL"]
    readonly property var autoEmptyList: ["Off", "On"]
    readonly property var hibernationModeList: ["Off", "On"]
    readonly property var goboList: ["Off", "On"]
    readonly property var resetViaDmxList: ["Off", "On"]
    readonly property var tungstenList: ["Off", "On"]
    readonly property var hyperZoomList: ["Off", "On"]
    readonly property var lampOffDmxList: ["Off", "On"]
    readonly property var extraBlackoutList: ["Off", "On"]
    readonly property var effectsShortcutsList: ["Off", "On"]
    readonly property var fanCleanList: ["Off", "On"]
    readonly property var compensationList: ["None", "Flat Diffuser", "Round Diffuser", "Square Diffuser",
        "Tube Diffuser", "Tube Smoked Diffuser"]
    readonly property var keyLightList: ["Automatic", "Manual", "Disable"]
    readonly property var lampOnModeList: ["Wait Command", "Receive DMX", "Auto On", "Auto On After Init"]
    readonly property var lampOnList: ["Wait Command", "Receive DMX", "Auto On", "Auto On After Init"]
    readonly property var compactModeZintList: ["Disabled", "Enabled"]
    readonly property var followSpotList: ["Disabled", "Enabled"]
    readonly property var videoTrackingList: ["Disabled", "Enabled"]
    readonly property var dcOutputList: ["Disabled", "Enabled"]
    readonly property var powerLimitList: ["Half", "Reduced", "Full"]
    readonly property var standAloneList: ["Individual", "Sync Host", "Sync Client"]
    readonly property var dmxLostList: ["Stand-Alone", "Hold Last State", "Blackout", "Full Output"]
    readonly property var panTiltSpeedList: ["Fast", "Smooth", "Standard"]
    readonly property var effectsSpeedList: ["Follow P/T", "Fast", "Smooth", "Standard"]
    readonly property var colorModeList: ["Direct Color", "Calibrated Color", "Extended Gamut", "Linear Video"]
    readonly property var colorOutputModeList: ["High Output", "High Quality"]
    readonly property var focusTrackingList: ["Off", "Near", "Medium", "Far"]
    readonly property var frammingModeList: ["Standard Mode", "Legacy Mode"]
    readonly property var manualCTCList: [PR.const_DMX_CONTROLLED, "1000K", "1050K", "1100K", "12800K", "12850K"]
    readonly property var coolingModeList: ["Regulated", "Constant Ultra Low", "Constant Low", "Constant Mid",
        "Constant Full", "Regulated High", "Regulated Medium", "Regulated Low", "Regulated Ultra Low"]
    readonly property var studioModeList: ["Disabled", "Studio Mode 1", "Studio Mode 2"]
    readonly property var beamShaperList: ["Not Attached", "Attached"]
    readonly property var pixelFlipList: ["Disable", "Enable"]
    readonly property var strobeBehaviorList: ["LED", "Xenon"]
    readonly property var outputPowerList: ["Low", "Mid", "High", "Max"]
    readonly property var antennaTypeList: ["Omni", "Panel", "Yagi"]
    readonly property var connStateList: ["Search", "Locked", "Bound", "Locked & Bound"]
    // positions equal the IpAssignment values 0 to 2
    readonly property var ipAssignmentModelList: ["Automatic (DHCP)", "Manual", "Art-Net Default"]
    readonly property var ipAssignmentModelNoneList: ["None"]
    readonly property var ucm_ShowID_SequenceList: buildShowIdList()
    readonly property var manualCTCIndexList: prepareManualCTCIndex()
    readonly property var manualTINTIndexList: prepareManualTINTIndex()

    // ------------------------------------------------------------ signals
    signal fwExportAvailable(bool flag)
    signal mccAvailable()
    signal exportRDMList()
    signal deleteTemplate()
    signal importTemplate()
    signal exportTemplate()
    signal importShow()
    signal exportShow()
    signal exportOneGDTF()
    signal exportFw()
    signal deleteFw()
    signal exportPfComponent()
    signal deletePf()
    signal closePasswordPage()
    signal resetFirmwareSearchIfActive()
    signal customDialogVisibilityChanged(bool visible)
    signal backToStandAloneSelectReq()
    signal backToStandAloneSelect()
    signal backToStandAloneSelectACK()
    signal updateShow(int physicalRow, int appliedRow)
    signal resendColumn(string column)
    signal redirectToFWIndex(int series, int fixture, int version)
    signal triggerFWIndex(int series, int fixture, int version)
    signal triggerPfIndex(int range, int product, int component)

    QVSettings { id: settingsStore }

    // ------------------------------------------------------------ scaling
    function dpX(value) { return value * screenScaleX }
    function dpY(value) { return value * screenScaleY }

    // ------------------------------------------------------------ settings store
    function storedText(key, fallback) {
        var value = settingsStore.value(key, fallback === undefined ? "" : fallback)
        return (value === undefined || value === null) ? "" : String(value)
    }
    function storeValue(key, value) { settingsStore.setValue(key, value) }
    function systemTheme() { return settingsStore.getTheme() }

    // ------------------------------------------------------------ page area forwarding
    function navigatePage(screenId) { if (pageArea) pageArea.navigatePage(screenId) }
    function popupDmxInfoOpen(head, description, text) { if (pageArea) pageArea.popupDmxInfoOpen(head, description, text) }
    function popupDmxInfoUpdate(head, description, text) { if (pageArea) pageArea.popupDmxInfoUpdate(head, description, text) }

    // Administrator login: the application checks the credentials (salted hashes
    // in its settings) and answers the granted level ("Low", "High") or "".
    function checkAdminCredentials(user, password) {
        if (!ctxUtils)
            return ""
        var level = ctxUtils.checkAdminCredentials(user, password)
        return (level === PR.const_ADMIN_LEVEL_LOW || level === PR.const_ADMIN_LEVEL_HIGH) ? level : ""
    }

    // ------------------------------------------------------------ lookups
    function positionOrZero(list, text) { var i = list.indexOf(text); return i < 0 ? 0 : i }
    function getThemeIndex(text) { return positionOrZero(themeList, text) }
    function getfwCloudSyncIndex(text) { return positionOrZero(fwCloudSyncList, text) }
    function getpfCloudSyncIndex(text) { return positionOrZero(pfCloudSyncList, text) }
    function getStandAloneValueTypeIndex(text) { return positionOrZero(channelReadoutList, text) }

    function gethibernationListIndex(text) { return hibernationModeList.indexOf(text) }
    function getLampModeListIndex(text) { return lampOnModeList.indexOf(text) }
    function getCompactListIndex(text) { return compactModeZintList.indexOf(text) }
    function getOutdoorIndex(text) { return outdoorList.indexOf(text) }
    function getGoboListIndex(text) { return goboList.indexOf(text) }
    function getEndCompensationIndex(text) { return compensationList.indexOf(text) }
    function getKeyLightIndex(text) { return keyLightList.indexOf(text) }
    function getboolListIndex(text) { return boolList.indexOf(text) }
    function getPowerStateIndex(text) { return powerStatesList.indexOf(text) }
    function getDCOutputIndex(text) { return dcOutputList.indexOf(text) }
    function getAutoEmptyIndex(text) { return autoEmptyList.indexOf(text) }
    function getDisplayAutoOffIndex(text) { return displayAutoOffList.indexOf(text) }
    function getDisplayShowErrorIndex(text) { return displayShowErrorsList.indexOf(text) }
    function getDisplayInvertIndex(text) { return displayInvertList.indexOf(text) }
    function getPowerLimitIndex(text) { return powerLimitList.indexOf(text) }
    function getDMXLostIndex(text) { return dmxLostList.indexOf(text) }
    function getStandAloneIndex(text) { return standAloneList.indexOf(text) }
    function getResetDMXIndex(text) { return resetViaDmxList.indexOf(text) }
    function getFollowSpotModeIndex(text) { return followSpotList.indexOf(text) }
    function getPanTiltSpeedIndex(text) { return panTiltSpeedList.indexOf(text) }
    function getEffectSpeedIndex(text) { return effectsSpeedList.indexOf(text) }
    function getColorModeIndex(text) { return colorModeList.indexOf(text) }
    function getColorOutputModeIndex(text) { return colorOutputModeList.indexOf(text) }
    function getFocusTrackingIndex(text) { return focusTrackingList.indexOf(text) }
    function getFrammingModeIndex(text) { return frammingModeList.indexOf(text) }
    function getTungstenIndex(text) { return tungstenList.indexOf(text) }
    function getHyperZoomIndex(text) { return hyperZoomList.indexOf(text) }
    function getCoolingModeIndex(text) { return coolingModeList.indexOf(text) }
    function getStudioModeIndex(text) { return studioModeList.indexOf(text) }
    function getBeamShaperIndex(text) { return beamShaperList.indexOf(text) }
    function getPixelFlipIndex(text) { return pixelFlipList.indexOf(text) }
    function getLampOffDmxIndex(text) { return lampOffDmxList.indexOf(text) }
    function getLampOnIndex(text) { return lampOnList.indexOf(text) }
    function getExtraBlackoutIndex(text) { return extraBlackoutList.indexOf(text) }
    function getEffectsShortcutsIndex(text) { return effectsShortcutsList.indexOf(text) }
    function getVideoTrackingIndex(text) { return videoTrackingList.indexOf(text) }
    function getStrobeBehaviorIndex(text) { return strobeBehaviorList.indexOf(text) }
    function getEnablePanTiltLimitIndex(text) { return enablePanTiltLimitList.indexOf(text) }
    function getLampIndex(text) { return lampList.indexOf(text) }
    function getSequenceIndex(text) { return ip_SequenceList.indexOf(text) }
    function getShowIDSequenceIndex(text) { return ucm_ShowID_SequenceList.indexOf(text) }
    function getOutputPowerIndex(text) { return outputPowerList.indexOf(text) }
    function getFanCleanIndex(text) { return fanCleanList.indexOf(text) }
    function getAntennaTypeIndex(text) { return antennaTypeList.indexOf(text) }
    function getConnectionStateIndex(text) { return connStateList.indexOf(text) }
    function getManualCTCIndex(text) { return manualCTCIndexList.indexOf(text) }

    // A fixture may report the tint's zero as "-0.000" or "0"; numbers are
    // compared in their three-decimal form so that every spelling finds its entry.
    function getManualTINTIndex(text) {
        var exact = manualTINTIndexList.indexOf(text)
        if (exact >= 0)
            return exact
        var s = String(text).trim()
        if (s === "" || isNaN(Number(s)))
            return -1
        var thousandths = Math.round(Number(s) * 1000)
        return manualTINTIndexList.indexOf(tintText(thousandths))
    }

    // ------------------------------------------------------------ built lists
    // Built from whole numbers so that no entry picks up rounding noise.
    function prepareManualCTCIndex() {
        var list = [PR.const_DMX_CONTROLLED]
        for (var k = PR.const_CTC_MIN; k <= PR.const_CTC_MAX; k += PR.const_CTC_STEP)
            list[list.length] = k + "K"
        return list
    }
    function tintText(thousandths) {
        if (thousandths === 0)
            return "0.000"
        var sign = thousandths < 0 ? "-" : ""
        var a = Math.abs(thousandths)
        var frac = String(a % 1000)
        while (frac.length < 3)
            frac = "0" + frac
        return sign + Math.floor(a / 1000) + "." + frac
    }
    function prepareManualTINTIndex() {
        var list = [PR.const_DMX_CONTROLLED]
        for (var t = PR.const_TINT_MIN_THOUSANDTHS; t <= PR.const_TINT_MAX_THOUSANDTHS; t += PR.const_TINT_STEP_THOUSANDTHS)
            list[list.length] = tintText(t)
        return list
    }
    function buildShowIdList() {
        var ranges = [[101, 166], [201, 204], [9100, 9115], [9120, 9125], [9130, 9135], [9150, 9159],
                      [9200, 9215], [9230, 9235], [9250, 9259], [9300, 9305], [9310, 9313], [9330, 9333],
                      [9350, 9355], [24100, 24159], [24200, 24219], [24230, 24244], [24250, 24259],
                      [24300, 24319], [24330, 24341], [24350, 24359]]
        var list = []
        for (var r = 0; r < ranges.length; ++r)
            for (var n = ranges[r][0]; n <= ranges[r][1]; ++n)
                list[list.length] = String(n)
        return list
    }

    // Subnet masks: four octets from ip_SequenceList, contiguous (once an octet is
    // below 255 every later one is 0). The result counts the mask's one-bits;
    // anything else is -1.
    function getSubnetMaskSequence(mask) {
        var parts = String(mask).split(".")
        if (parts.length !== 4)
            return -1
        var sum = 0
        var open = true
        for (var i = 0; i < 4; ++i) {
            var pos = ip_SequenceList.indexOf(parts[i])
            if (pos < 0)
                return -1
            if (!open && pos !== 0)
                return -1
            if (parts[i] !== "255")
                open = false
            sum += pos
        }
        return sum
    }

    function getContrastSequenceIndex(percentage) {
        var text = String(percentage).replace("%", "").trim()
        var pos = display_Contrast_SequenceList.indexOf(text)
        if (pos >= 0)
            return pos
        var n = parseInt(text, 10)
        if (!isNaN(n)) {
            pos = display_Contrast_SequenceList.indexOf(String(n - 1))
            if (pos >= 0)
                return pos
            pos = display_Contrast_SequenceList.indexOf(String(n + 1))
            if (pos >= 0)
                return pos
        }
        return text === "0" ? 0 : -1
    }

    function getShowIDNearbyIndex(numberText) {
        var n = parseInt(numberText, 10)
        if (isNaN(n))
            return -1
        var list = ucm_ShowID_SequenceList
        var largest = parseInt(list[list.length - 1], 10)
        for (var i = 0; i <= largest; ++i) {
            var up = list.indexOf(String(n + i))
            if (up >= 0)
                return up
            var down = list.indexOf(String(n - i))
            if (down >= 0)
                return down
            if (n - i < 0 && n + i > largest)
                break
        }
        return -1
    }

    // ------------------------------------------------------------ reactions
    function pushTheme() {
        var mode = themeColor === PR.const_THEME_FOLLOW_SYSTEM ? systemTheme() : themeColor
        ThemeHandler.colorChangeSignal(mode)
    }
    onThemeColorChanged: pushTheme()
    Component.onCompleted: pushTheme()

    onMenuClickedChanged: {
        if (!menuClicked) {
            ieMenuVisible = false
            settingsMenuVisible = false
            toolsMenuVisible = false
            supportMenuVisible = false
        }
    }
    onQRDM_FixtureIdentifyChanged: {
        if (ctxRdmController)
            ctxRdmController.notifyFixtureIdentifyModeChange(qRDM_FixtureIdentify)
    }
    onUsbConnectionStatusChanged: {
        if (ctxRdmController)
            ctxRdmController.update_USBConnectionState(usbConnectionStatus, true)
    }
    onEthConnectionStatusChanged: {
        if (ctxRdmController)
            ctxRdmController.update_USBConnectionState(usbConnectionStatus, false)
    }
    // The window going away (closed or hidden) ends the RDM work once, before the
    // application shuts down: a running poll pass must not hold up the exit. The
    // window's own state counts; an item inside a window keeps `visible` when the
    // window closes. Closing is caught by `closing`, which comes before the window is
    // gone (the last window's going ends the process); hiding by the visibility,
    // which the window reports after the call returns.
    function endApplicationWork() {
        if (applicationWorkEnded || !ownsApplicationLifetime || !ctxRdmConfigure)
            return
        applicationWorkEnded = true
        ctxRdmConfigure.forceKillApp()
    }
    // What closing the program now would cut short, one line each (empty when nothing
    // runs): work on the fixtures, a library snapshot task, an administration page's
    // cloud upload or delete, and the update of the cable's own firmware; the process
    // ends with the window, so what runs then is neither finished nor reported (the
    // cloud work and the cable update get a bounded wait, and what they leave cut off
    // only the log would tell). The hub and the controller are absent in the
    // first-start window, and so may the cable model be.
    function workCutByClosing() {
        var running = [
            !!ctxController && ctxController.firmwareUploadRunning(),
            !!ctxRdmConfigure && ctxRdmConfigure.settingsTemplateRunning(),
            standAloneCreateEditWindowVisible,
            !!ctxController && ctxController.isSnapshotTaskRunning(),
            !!ctxController && ctxController.cloudAdminWorkRunning(),
            !!ctxDfuModel && ctxDfuModel.updateRunning()
        ]
        var texts = [PR.const_CLOSE_HELD_FIRMWARE, PR.const_CLOSE_HELD_TEMPLATE, PR.const_CLOSE_HELD_STANDALONE,
                     PR.const_CLOSE_HELD_SNAPSHOT, PR.const_CLOSE_HELD_CLOUD_ADMIN, PR.const_CLOSE_HELD_CABLE_FIRMWARE]
        var lines = ""
        for (var i = 0; i < texts.length; ++i) {
            if (running[i])
                lines += (lines === "" ? "" : "\n") + texts[i]
        }
        return lines
    }
    function confirmClose() {
        closeConfirmed = true
        config.Window.window.close()
    }
    // Closing while such work runs asks first; a later close asks again unless the user
    // said yes.
    function closingAllowed() {
        if (!ownsApplicationLifetime || closeConfirmed || applicationWorkEnded)
            return true
        var work = workCutByClosing()
        if (work === "")
            return true
        Log.warn("Close held, still running:", work)
        closeHeld(work)
        return false
    }
    Connections {
        target: config.Window.window
        function onClosing(close) {
            if (!config.closingAllowed()) {
                close.accepted = false
                return
            }
            config.endApplicationWork()
        }
        function onVisibilityChanged(visibility) {
            if (visibility === Window.Hidden)
                config.endApplicationWork()
        }
    }
    onRedirectToFWIndex: function(series, fixture, version) {
        navigatePage(ScreenIds.fixtureUpdate)
        if (currentPage === ScreenIds.fixtureUpdate) {
            Log.info("onRedirectToFWIndex ", series, fixture, version)
            triggerFWIndex(series, fixture, version)
        }
    }
}
