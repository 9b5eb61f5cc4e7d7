import QtQuick
import QtQuick.Window
import QtTest
import QVSettings 1.0
import StandInLog 1.0
import Quarvo.theme 1.0
import "stubs"
import "../../qml/Views/Common" as Common
import "../../other/QuarvoConst.js" as PR

TestCase {
    id: testCase
    name: "GlobalConfig"
    when: windowShown

    Component { id: configComponent; Common.GlobalConfig {} }
    Component { id: rdmControllerComponent; StubRdmController {} }
    Component { id: rdmConfigureComponent; StubRdmConfigure {} }
    Component { id: settingsComponent; StubSettings {} }
    Component { id: utilsComponent; StubUtils {} }
    Component { id: controllerComponent; StubController {} }
    Component { id: dfuModelComponent; StubDfuModel {} }
    Component { id: signalSpyComponent; SignalSpy {} }
    // a real window holding a configuration, as the main window and the first-start
    // window do
    Component {
        id: windowComponent
        Window {
            property var hub: null
            property var controller: null
            property var dfu: null
            property bool owns: false
            // how often the window has reported itself hidden
            property int hiddenReports: 0
            onVisibilityChanged: function(visibility) { if (visibility === Window.Hidden) hiddenReports++ }
            readonly property alias config: windowConfig
            width: 200
            height: 100
            visible: true
            Common.GlobalConfig {
                id: windowConfig
                ctxRdmConfigure: hub
                ctxController: controller
                ctxDfuModel: dfu
                ownsApplicationLifetime: owns
            }
        }
    }

    function makeConfig(stored, props, parentItem) {
        SettingsBackend.reset(stored === undefined ? {} : stored)
        var p = props === undefined ? {} : props
        var defaults = { ctxSettings: null, ctxController: null, ctxPfController: null, ctxSyncWithCloud: null,
                         ctxRdmController: null, ctxRdmConfigure: null, ctxRdmParameterVM: null, ctxUtils: null,
                         ctxDfuModel: null, ctxLogger: null, ctxSplash: null }
        for (var k in defaults)
            if (!p.hasOwnProperty(k))
                p[k] = defaults[k]
        var gc = createTemporaryObject(configComponent, parentItem === undefined ? testCase : parentItem, p)
        verify(gc !== null)
        return gc
    }

    function init() {
        StandInLog.reset()
        ThemeHandler.isDarkMode = true
        SettingsBackend.systemTheme = "Light"
    }

    // ---------------------------------------------------------------- lookups
    function test_lookups_data() {
        return [
            { tag: "mask 255.255.0.0", fn: "getSubnetMaskSequence", arg: "255.255.0.0", expected: 16 },
            { tag: "mask 255.0.0.0", fn: "getSubnetMaskSequence", arg: "255.0.0.0", expected: 8 },
            { tag: "mask 255.255.255.0", fn: "getSubnetMaskSequence", arg: "255.255.255.0", expected: 24 },
            { tag: "mask 255.255.255.255", fn: "getSubnetMaskSequence", arg: "255.255.255.255", expected: 32 },
            { tag: "mask 255.255.240.0", fn: "getSubnetMaskSequence", arg: "255.255.240.0", expected: 20 },
            { tag: "mask non-octet", fn: "getSubnetMaskSequence", arg: "255.255.255.1", expected: -1 },
            { tag: "mask not contiguous", fn: "getSubnetMaskSequence", arg: "255.0.255.0", expected: -1 },
            { tag: "mask hole after partial", fn: "getSubnetMaskSequence", arg: "255.128.128.0", expected: -1 },
            { tag: "mask three octets", fn: "getSubnetMaskSequence", arg: "255.255.0", expected: -1 },
            { tag: "mask five octets", fn: "getSubnetMaskSequence", arg: "255.255.0.0.0", expected: -1 },
            { tag: "contrast 13%", fn: "getContrastSequenceIndex", arg: "13%", expected: 3 },
            { tag: "contrast 0%", fn: "getContrastSequenceIndex", arg: "0%", expected: 0 },
            { tag: "contrast 50%", fn: "getContrastSequenceIndex", arg: "50%", expected: 15 },
            { tag: "contrast exact 100%", fn: "getContrastSequenceIndex", arg: "100%", expected: 30 },
            { tag: "contrast far off", fn: "getContrastSequenceIndex", arg: "200%", expected: -1 },
            { tag: "show id 168", fn: "getShowIDNearbyIndex", arg: "168", expected: 65 },
            { tag: "show id 9116", fn: "getShowIDNearbyIndex", arg: "9116", expected: 85 },
            { tag: "show id exact 201", fn: "getShowIDNearbyIndex", arg: "201", expected: 66 },
            { tag: "show id below all", fn: "getShowIDNearbyIndex", arg: "5", expected: 0 },
            { tag: "show id not a number", fn: "getShowIDNearbyIndex", arg: "abc", expected: -1 },
            { tag: "theme LIGHT", fn: "getThemeIndex", arg: "LIGHT", expected: 0 },
            { tag: "theme Light", fn: "getThemeIndex", arg: "Light", expected: 1 },
            { tag: "theme Follow System", fn: "getThemeIndex", arg: "Follow System", expected: 2 },
            { tag: "fw sync unknown", fn: "getfwCloudSyncIndex", arg: "Weekly", expected: 0 },
            { tag: "pf sync manual", fn: "getpfCloudSyncIndex", arg: "Manual Download Only", expected: 1 },
            { tag: "readout Value", fn: "getStandAloneValueTypeIndex", arg: "Value", expected: 1 },
            { tag: "outdoor Dry Off", fn: "getOutdoorIndex", arg: "Dry Off", expected: 2 },
            { tag: "outdoor absent", fn: "getOutdoorIndex", arg: "dry off", expected: -1 },
            { tag: "cooling", fn: "getCoolingModeIndex", arg: "Regulated Ultra Low", expected: 8 },
            { tag: "ctc 1000K", fn: "getManualCTCIndex", arg: "1000K", expected: 1 },
            { tag: "ctc 12850K", fn: "getManualCTCIndex", arg: "12850K", expected: 238 },
            { tag: "ctc off grid", fn: "getManualCTCIndex", arg: "1025K", expected: -1 },
            { tag: "tint -0.050", fn: "getManualTINTIndex", arg: "-0.050", expected: 1 },
            { tag: "tint 0.000", fn: "getManualTINTIndex", arg: "0.000", expected: 11 },
            { tag: "tint -0.000", fn: "getManualTINTIndex", arg: "-0.000", expected: 11 },
            { tag: "tint 0", fn: "getManualTINTIndex", arg: "0", expected: 11 },
            { tag: "tint 0.05", fn: "getManualTINTIndex", arg: "0.05", expected: 21 },
            { tag: "tint dmx", fn: "getManualTINTIndex", arg: "DMX Controlled", expected: 0 },
            { tag: "tint junk", fn: "getManualTINTIndex", arg: "x", expected: -1 },
            { tag: "ip sequence", fn: "getSequenceIndex", arg: "252", expected: 6 },
            { tag: "show id sequence", fn: "getShowIDSequenceIndex", arg: "24359", expected: 306 }
        ]
    }
    function test_lookups(data) {
        var gc = makeConfig()
        compare(gc[data.fn](data.arg), data.expected)
    }

    function test_built_lists() {
        var gc = makeConfig()
        compare(gc.manualCTCIndexList.length, 239)
        compare(gc.manualCTCIndexList[0], "DMX Controlled")
        compare(gc.manualCTCIndexList[1], "1000K")
        compare(gc.manualCTCIndexList[238], "12850K")
        compare(gc.manualTINTIndexList.length, 22)
        compare(gc.manualTINTIndexList[1], "-0.050")
        compare(gc.manualTINTIndexList[11], "0.000")
        compare(gc.manualTINTIndexList[21], "0.050")
        for (var i = 1; i < gc.manualTINTIndexList.length; ++i)
            verify(gc.manualTINTIndexList[i] !== "-0.000", "no negative zero")
        compare(gc.ucm_ShowID_SequenceList.length, 307)
        compare(gc.ucm_ShowID_SequenceList[0], "101")
        compare(gc.ucm_ShowID_SequenceList[306], "24359")
        compare(gc.display_Contrast_SequenceList.length, 31)
        compare(gc.ip_SequenceList.length, 9)
        compare(gc.actionHeaderList.length, 8)
        compare(gc.coolingModeList.length, 9)
        compare(gc.ipAssignmentModelList, ["Automatic (DHCP)", "Manual", "Art-Net Default"])
    }

    function test_constants() {
        compare(PR.const_APP_NAME, "ORBANIS")
        compare(PR.const_Version, "0.0.0")
        compare(PR.const_YELLOW, "#00BCD4")
        compare(PR.const_LIGHT_BLACK, "#181c21")
        compare(PR.const_SPLASH_WIDTH, 420)
        compare(PR.const_INT32_MAX, 2147483647)
        // no credential text in the constants
        for (var key in PR) {
            var lower = key.toLowerCase()
            verify(lower.indexOf("password") < 0 && lower.indexOf("pwd") < 0, key)
        }
    }

    function test_scaling_and_fonts() {
        var gc = makeConfig({}, { screenScaleX: 1.25, screenScaleY: 1.5 })
        compare(gc.dpX(100), 125)
        compare(gc.dpY(100), 150)
        tryVerify(function() { return gc.fontsReady }, 5000, "all four fonts load")
        verify(gc.titilliumWebRegularFontFamily.indexOf("Titillium") === 0)
        verify(gc.titilliumWebSemiBoldFontFamily.indexOf("Titillium") === 0)
    }

    // ---------------------------------------------------------------- settings-based state
    function test_stored_defaults() {
        var gc = makeConfig({})
        compare(gc.lastSync, "")
        compare(gc.themeColor, "Dark")
        compare(gc.fwCloudSyncValueType, "Auto-Download Latest Only")
        compare(gc.fwCloudSyncComboIndex, 1)
        compare(gc.pfCloudSyncValueType, "Manual Download Only")
        compare(gc.pfCloudSyncComboIndex, 1)
        compare(gc.chreadoutComboIndex, 0)
        compare(gc.currentPage, -1)
        compare(gc.exportRemainingSeconds, 5)
    }
    function test_stored_values() {
        var gc = makeConfig({ "Data/LastCloudSync": "01.01.2026", "Theme/Mode": "Light",
                              "StandAlone/Type": "Value", "firmwarefiles_SyncMode": "Auto-Download All" })
        compare(gc.lastSync, "01.01.2026")
        compare(gc.themeColor, "Light")
        compare(gc.themeComboIndex, 1)
        compare(gc.chreadoutComboIndex, 1)
        compare(gc.fwCloudSyncComboIndex, 0)
        verify(!ThemeHandler.isDarkMode)
    }

    // ---------------------------------------------------------------- theme
    function test_theme_switch() {
        ThemeHandler.colorChangeSignal("Light")
        verify(!ThemeHandler.isDarkMode)
        compare(ThemeHandler.text_color, Qt.color(PR.const_LIGHT_GREY3))
        ThemeHandler.colorChangeSignal("Follow System")
        verify(!ThemeHandler.isDarkMode, "Follow System changes nothing")
        ThemeHandler.colorChangeSignal("LIGHT")
        verify(!ThemeHandler.isDarkMode, "LIGHT changes nothing")
        ThemeHandler.colorChangeSignal("Dark")
        verify(ThemeHandler.isDarkMode)
        compare(ThemeHandler.text_color, Qt.color(PR.const_WHITE))
        compare(ThemeHandler.windowCloseButton, PR.const_IMG_WIN_CLOSE_LIGHT)
    }
    function test_follow_system_resolved() {
        SettingsBackend.systemTheme = "Light"
        var gc = makeConfig({ "Theme/Mode": "Follow System" })
        compare(gc.themeColor, "Follow System")
        verify(!ThemeHandler.isDarkMode, "Follow System resolved to the system's Light")
        SettingsBackend.systemTheme = "Dark"
        gc.themeColor = "Light"
        gc.themeColor = "Follow System"
        verify(ThemeHandler.isDarkMode)
    }

    // ---------------------------------------------------------------- reactions
    function test_identify_and_links_forwarded() {
        var rdm = createTemporaryObject(rdmControllerComponent, testCase)
        var settings = createTemporaryObject(settingsComponent, testCase)
        var gc = makeConfig({}, { ctxRdmController: rdm, ctxSettings: settings })
        compare(gc.usbConnectionStatus, false)
        gc.qRDM_FixtureIdentify = true
        compare(StandInLog.of("RDM_ControllerObj.notifyFixtureIdentifyModeChange"), [true])
        function lastLinkCall() {
            var calls = StandInLog.of("RDM_ControllerObj.update_USBConnectionState")
            return calls[calls.length - 1]
        }
        settings.isUSB = false
        compare(lastLinkCall(), [true, true])
        settings.isEth = true
        compare(lastLinkCall(), [true, false])
        settings.isUSB = true
        compare(lastLinkCall(), [false, true])
    }
    function test_menu_closed_hides_all_menus() {
        var gc = makeConfig()
        gc.menuClicked = true
        gc.toolsMenuVisible = true
        gc.menuClicked = false
        verify(!gc.toolsMenuVisible && !gc.ieMenuVisible && !gc.settingsMenuVisible && !gc.supportMenuVisible)
    }
    // The main window going away ends the application's RDM work once, whether it is
    // closed or hidden; the item inside keeps its own visibility, so only the window's
    // counts. The first-start window's configuration never ends it.
    function test_window_going_ends_rdm_work_once_data() {
        return [ { tag: "closed", close: true }, { tag: "hidden", close: false } ]
    }
    function test_window_going_ends_rdm_work_once(data) {
        var hub = createTemporaryObject(rdmConfigureComponent, testCase)
        var firstStart = createTemporaryObject(windowComponent, testCase, { hub: hub, owns: false })
        var main = createTemporaryObject(windowComponent, testCase, { hub: hub, owns: true })
        tryVerify(function() { return main.visible && firstStart.visible })
        firstStart.close()
        verify(!firstStart.visible)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 0,
                "a second configuration never ends the application's RDM work")

        main.config.visible = false
        main.config.visible = true
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 0, "the item's own visibility does not count")

        if (data.close)
            main.close()
        else
            main.hide()
        verify(!main.visible)
        verify(main.config.visible, "the item inside keeps its visibility")
        if (data.close)
            compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 1, "before close() returns")
        tryCompare(main, "hiddenReports", 1)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 1)

        main.show()
        tryVerify(function() { return main.visible })
        main.close()
        tryCompare(main, "hiddenReports", 2)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 1, "only once")
    }
    // Closing the main window while work on the fixtures or a library snapshot task
    // runs would end the process under it: the close is held and the user is asked,
    // naming each kind of work;
    // only a yes closes, and only then does the RDM work end. The first-start
    // window closes as before.
    // An administration page's cloud upload or delete is let finish for a bounded wait
    // after the window has gone; cut off then, nobody would read it: the user is told first.
    function test_close_held_while_fixture_work_runs_data() {
        return [
            { tag: "firmware upload", upload: true, template: false, standAlone: false, snapshot: false, cloudAdmin: false, cable: false },
            { tag: "template run", upload: false, template: true, standAlone: false, snapshot: false, cloudAdmin: false, cable: false },
            { tag: "stand-alone programming", upload: false, template: false, standAlone: true, snapshot: false, cloudAdmin: false, cable: false },
            { tag: "snapshot task", upload: false, template: false, standAlone: false, snapshot: true, cloudAdmin: false, cable: false },
            { tag: "administration cloud upload or delete", upload: false, template: false, standAlone: false, snapshot: false, cloudAdmin: true, cable: false },
            // the programmer tool erases the cable before it writes: cut off between the two,
            // the cable is left without firmware
            { tag: "cable firmware update", upload: false, template: false, standAlone: false, snapshot: false, cloudAdmin: false, cable: true },
            { tag: "all six", upload: true, template: true, standAlone: true, snapshot: true, cloudAdmin: true, cable: true }
        ]
    }
    function test_close_held_while_fixture_work_runs(data) {
        StandInLog.setAnswer("Controller.firmwareUploadRunning", data.upload)
        StandInLog.setAnswer("RDM_ConfigureObj.settingsTemplateRunning", data.template)
        StandInLog.setAnswer("Controller.isSnapshotTaskRunning", data.snapshot)
        StandInLog.setAnswer("Controller.cloudAdminWorkRunning", data.cloudAdmin)
        StandInLog.setAnswer("DfuModel.updateRunning", data.cable)
        var hub = createTemporaryObject(rdmConfigureComponent, testCase)
        var controller = createTemporaryObject(controllerComponent, testCase)
        var dfu = createTemporaryObject(dfuModelComponent, testCase)
        var firstStart = createTemporaryObject(windowComponent, testCase,
                                               { hub: hub, controller: controller, dfu: dfu, owns: false })
        var main = createTemporaryObject(windowComponent, testCase,
                                         { hub: hub, controller: controller, dfu: dfu, owns: true })
        tryVerify(function() { return main.visible && firstStart.visible })
        main.config.standAloneCreateEditWindowVisible = data.standAlone
        firstStart.config.standAloneCreateEditWindowVisible = data.standAlone
        var held = createTemporaryObject(signalSpyComponent, testCase, { target: main.config, signalName: "closeHeld" })
        firstStart.close()
        verify(!firstStart.visible, "the first-start window is not held")
        compare(held.count, 0)

        main.close()
        verify(main.visible, "the close is held")
        compare(held.count, 1)
        var work = held.signalArguments[0][0]
        compare(work.indexOf(PR.const_CLOSE_HELD_FIRMWARE) >= 0, data.upload, work)
        compare(work.indexOf(PR.const_CLOSE_HELD_TEMPLATE) >= 0, data.template, work)
        compare(work.indexOf(PR.const_CLOSE_HELD_STANDALONE) >= 0, data.standAlone, work)
        compare(work.indexOf(PR.const_CLOSE_HELD_SNAPSHOT) >= 0, data.snapshot, work)
        compare(work.indexOf(PR.const_CLOSE_HELD_CLOUD_ADMIN) >= 0, data.cloudAdmin, work)
        verify(PR.const_CLOSE_HELD_CABLE_FIRMWARE !== undefined)
        compare(work.indexOf(PR.const_CLOSE_HELD_CABLE_FIRMWARE) >= 0, data.cable, work)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 0, "the RDM work goes on")

        main.close()
        verify(main.visible, "a second close asks again")
        compare(held.count, 2)

        main.config.confirmClose()
        verify(!main.visible, "the user's yes closes")
        compare(held.count, 2)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 1)
    }
    // Once the work has ended, the window closes at once.
    function test_close_goes_once_the_work_ended() {
        StandInLog.setAnswer("Controller.firmwareUploadRunning", true)
        var hub = createTemporaryObject(rdmConfigureComponent, testCase)
        var controller = createTemporaryObject(controllerComponent, testCase)
        var main = createTemporaryObject(windowComponent, testCase, { hub: hub, controller: controller, owns: true })
        tryVerify(function() { return main.visible })
        main.close()
        verify(main.visible)
        StandInLog.setAnswer("Controller.firmwareUploadRunning", false)
        main.close()
        verify(!main.visible)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 1)
    }
    function test_admin_credentials_checked_by_application() {
        var gc = makeConfig()
        compare(gc.checkAdminCredentials("boss", "x"), "", "no utility object: no access")
        var u = createTemporaryObject(utilsComponent, testCase)
        gc.ctxUtils = u
        compare(gc.checkAdminCredentials("boss", "secret"), "High")
        compare(gc.checkAdminCredentials("someone", "secret"), "")
        compare(StandInLog.of("utils.checkAdminCredentials"), ["boss", "someone"])
    }
}
