import QtQuick
import QtQuick.Window
import QtTest
import QVSettings 1.0
import Logging 1.0
import StandInLog 1.0
import Main.PageNames 1.0
import Quarvo.screenid 1.0
import "stubs"
import "../../qml/Components"
import "../../qml/Views/Common" as Common
import "../../qml/Views/Popups" as Popups
import "../../other/QuarvoConst.js" as PR

TestCase {
    id: testCase
    name: "AppArea"
    when: windowShown

    Window { id: host; width: 1400; height: 900; visible: true }
    Component { id: mainWindowComponent; Window { width: 1400; height: 900; visible: true } }

    Component { id: configComponent; Common.GlobalConfig {} }
    Component {
        id: areaComponent
        AppArea { width: 1400; height: 860; pageStartDelay: 1; softwareUpdateDelay: 20; syncCompleteTickInterval: 5 }
    }
    Component { id: menuBarComponent; TovrekMenuBar { width: 1400; discoveryBlinkInterval: 2 } }
    Component { id: settingsComponent; StubSettings {} }
    Component { id: controllerComponent; StubController {} }
    Component { id: syncComponent; StubSyncWithCloud {} }
    Component { id: rdmComponent; StubRdmController {} }
    Component { id: configureComponent; StubRdmConfigure {} }
    Component { id: vmComponent; StubParameterVM {} }
    Component { id: utilsComponent; StubUtils {} }
    Component { id: dfuComponent; StubDfuModel {} }
    Component { id: loggerComponent; StubLogger {} }
    Component { id: splashComponent; StubSplash {} }
    Component { id: firstStartComponent; Popups.TovrekCloudSync_IntialLaunchPopup { width: 400; height: 250 } }
    SignalSpy { id: resetSearchSpy; signalName: "resetFirmwareSearchIfActive" }
    // the firmware library's search as the controller offers it: asked, not read
    Component {
        id: searchComponent
        QtObject {
            property bool active: false
            function isSearchActive() { return active }
        }
    }

    property var fx: ({})
    property var cfg: null
    property var area: null

    function makeStubs() {
        return {
            settings: createTemporaryObject(settingsComponent, testCase),
            controller: createTemporaryObject(controllerComponent, testCase),
            sync: createTemporaryObject(syncComponent, testCase),
            rdm: createTemporaryObject(rdmComponent, testCase),
            configure: createTemporaryObject(configureComponent, testCase),
            vm: createTemporaryObject(vmComponent, testCase),
            utils: createTemporaryObject(utilsComponent, testCase),
            dfu: createTemporaryObject(dfuComponent, testCase),
            logger: createTemporaryObject(loggerComponent, testCase),
            splash: createTemporaryObject(splashComponent, testCase)
        }
    }
    // The configuration of the host window, or of the main window of its own that a
    // test closes.
    function makeConfig(stubs, ownWindow) {
        return createTemporaryObject(configComponent, ownWindow ? ownWindow.contentItem : host.contentItem, {
            ctxSettings: stubs.settings, ctxController: stubs.controller, ctxPfController: null,
            ctxSyncWithCloud: stubs.sync, ctxRdmController: stubs.rdm, ctxRdmConfigure: stubs.configure,
            ctxRdmParameterVM: stubs.vm, ctxUtils: stubs.utils, ctxDfuModel: stubs.dfu,
            ctxLogger: stubs.logger, ctxSplash: stubs.splash, ownsApplicationLifetime: !!ownWindow })
    }
    function setUpFrame(stored, parentItem, ownWindow) {
        SettingsBackend.reset(stored === undefined ? { "Data/LastCloudSync": "01.01.2026" } : stored)
        RQLogger.clear()
        StandInLog.reset()
        fx = makeStubs()
        cfg = makeConfig(fx, ownWindow)
        area = createTemporaryObject(areaComponent, parentItem === undefined ? host.contentItem : parentItem,
                                     { globalConfig: cfg })
        verify(area !== null)
        tryCompare(area, "pagesBuilt", true, 20000)
    }
    function loaderOf(screenId) { return area.pageLoaderOf(screenId) }
    function pages() { return StandInLog.of("RDM_ControllerObj.updateCurrentPage") }
    function lastPage() { var p = pages(); return p[p.length - 1] }
    function popups() { return StandInLog.of("RDM_ControllerObj.updateCurrentPopup") }
    // what the pages asked the cloud object, without the start-up's update check
    function cloudRequests() {
        return StandInLog.of("syncWithCloud").filter(function(call) {
            return call.indexOf("updateVersionNumber") !== 0 && call !== "startSoftwareUpdateTimer"
        })
    }

    // ---------------------------------------------------------------- building
    function test_splash_sequence() {
        setUpFrame()
        compare(StandInLog.of("utils.setSplashProgress"), [5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100])
        compare(StandInLog.count("splashscreen.close"), 1)
        compare(cfg.currentPage, ScreenIds.fixtureUpdate)
        compare(pages()[0], PageNames.FIRMWARE)
        verify(RQLogger.lines.indexOf("qml :AppArea QML component is initialised") >= 0)
        var titles = []
        for (var i = 0; i < area.pageTable.length; ++i) {
            var l = area.loaderAt(i)
            compare(l.status, Loader.Ready, area.pageTable[i].file)
            verify(l.item.pageTitle !== "", area.pageTable[i].file)
            compare(l.item.globalConfig, cfg)
            titles.push(l.item.pageTitle)
        }
        compare(titles.length, 10)
        verify(loaderOf(ScreenIds.fixtureUpdate).visible)
        verify(!loaderOf(ScreenIds.rdm).visible)
    }

    // ---------------------------------------------------------------- navigation
    function test_navigation_rules() {
        setUpFrame()
        cfg.navigatePage(ScreenIds.rdm)
        compare(cfg.currentPage, ScreenIds.rdm)
        compare(lastPage(), PageNames.RDM)
        verify(loaderOf(ScreenIds.rdm).visible)
        verify(!loaderOf(ScreenIds.fixtureUpdate).visible)

        var reports = pages().length
        cfg.navigatePage(ScreenIds.rdm)
        compare(pages().length, reports, "the page already shown is not reported again")

        cfg.navigatePage(ScreenIds.password)
        compare(cfg.currentPage, ScreenIds.rdm, "the login page lies over the current page")
        verify(loaderOf(ScreenIds.password).visible)
        verify(loaderOf(ScreenIds.rdm).visible)
        compare(lastPage(), PageNames.PASSWORD)
        cfg.navigatePage(ScreenIds.password)
        compare(pages().length, reports + 2, "the login page can be shown again")

        cfg.closePasswordPage()
        verify(!loaderOf(ScreenIds.password).visible)
        compare(String(loaderOf(ScreenIds.password).source), "")

        cfg.isFwUploading = true
        cfg.navigatePage(ScreenIds.gdtf)
        compare(cfg.currentPage, ScreenIds.rdm, "no navigation during a firmware upload")
        cfg.isFwUploading = false

        cfg.navigatePage(ScreenIds.password)
        cfg.navigatePage(ScreenIds.gdtf)
        compare(cfg.currentPage, ScreenIds.gdtf)
        verify(!loaderOf(ScreenIds.password).visible, "showing a page hides the login overlay")
    }
    function test_stand_alone_switch() {
        setUpFrame()
        cfg.navigatePage(ScreenIds.standAlone)
        cfg.standAloneCreateEditWindowVisible = true
        var reports = pages().length
        cfg.navigatePage(ScreenIds.gdtf)
        compare(cfg.currentPage, ScreenIds.standAlone)
        compare(cfg.mLastRequestPage, ScreenIds.gdtf)
        compare(pages().length, reports)

        cfg.backToStandAloneSelectACK()
        verify(!cfg.standAloneCreateEditWindowVisible)
        compare(cfg.currentPage, ScreenIds.gdtf)
        compare(lastPage(), PageNames.GDTF)

        // a cable firmware request from the open editor waits for the switch, then
        // leads to the firmware page
        cfg.navigatePage(ScreenIds.standAlone)
        cfg.standAloneCreateEditWindowVisible = true
        cfg.mccAvailable()
        compare(cfg.currentPage, ScreenIds.standAlone)
        verify(cfg.mLastCCPopupRequested)
        cfg.backToStandAloneSelectACK()
        compare(cfg.currentPage, ScreenIds.fixtureUpdate)
        verify(!cfg.mLastCCPopupRequested)
    }
    function test_cable_request_leaves_rdm_pages() {
        setUpFrame()
        cfg.navigatePage(ScreenIds.rdmSettingsTemplate)
        cfg.mccAvailable()
        compare(cfg.currentPage, ScreenIds.fixtureUpdate)
        compare(area.popupLoaderItem.file, PR.const_POPUP_CABLE)
        compare(area.popupLoaderItem.status, Loader.Ready)
        verify(!cfg.mLastCCPopupRequested)
    }

    // ---------------------------------------------------------------- shortcuts
    function test_admin_shortcut() {
        setUpFrame()
        resetSearchSpy.target = cfg
        resetSearchSpy.clear()
        area.adminShortcut()
        compare(resetSearchSpy.count, 0, "the controller offers no firmware search yet")
        verify(loaderOf(ScreenIds.password).visible)
        compare(lastPage(), PageNames.PASSWORD)
        verify(!cfg.checkAdmin)

        fx.controller.authenticate = true
        area.adminShortcut()
        verify(cfg.checkAdmin)
        compare(cfg.currentPage, ScreenIds.fileManagement)
        compare(lastPage(), PageNames.ADMIN)
        verify(!loaderOf(ScreenIds.password).visible)
    }
    // The shortcut asks the firmware search whether it is active; only an active one
    // is reset before the login page shows.
    function test_admin_shortcut_resets_only_an_active_search() {
        setUpFrame()
        var search = createTemporaryObject(searchComponent, testCase)
        fx.controller.searchObj = search
        resetSearchSpy.target = cfg
        resetSearchSpy.clear()
        area.adminShortcut()
        compare(resetSearchSpy.count, 0, "no search is active")
        search.active = true
        area.adminShortcut()
        compare(resetSearchSpy.count, 1)
    }
    // Administrator login: the overlay from the shortcut signs in through the
    // application's check, closes, opens screen 8; the shortcut then goes there directly.
    function test_admin_login_through_overlay() {
        setUpFrame()
        area.adminShortcut()
        var login = loaderOf(ScreenIds.password).item
        verify(login !== null)
        findChild(login, "adminUserName").text = "someone"
        findChild(login, "adminPassword").text = "x"
        login.accept()
        compare(findChild(login, "adminMessage").text, PR.const_CREDENTIAL_MISMATCH)
        verify(!fx.controller.authenticate)
        verify(loaderOf(ScreenIds.password).visible)

        findChild(login, "adminUserName").text = "boss"
        findChild(login, "adminPassword").text = "secret"
        login.accept()
        verify(fx.controller.authenticate)
        compare(fx.controller.authenticateLevel, "High")
        verify(!loaderOf(ScreenIds.password).visible, "the overlay closed")
        compare(cfg.currentPage, ScreenIds.fileManagement)
        compare(lastPage(), PageNames.ADMIN)
        compare(StandInLog.of("utils.requestAdminCredentialCheck"), ["someone", "boss"])

        area.navigatePage(ScreenIds.fixtureUpdate)
        area.adminShortcut()
        compare(cfg.currentPage, ScreenIds.fileManagement)
        verify(!loaderOf(ScreenIds.password).visible)
    }
    function test_theme_shortcut() {
        setUpFrame({ "Theme/Mode": "Follow System" })
        area.themeShortcut()
        compare(cfg.themeColor, "Dark")
        compare(SettingsBackend.store["Theme/Mode"], "Dark")
        area.themeShortcut()
        compare(cfg.themeColor, "Light")
        compare(SettingsBackend.store["Theme/Mode"], "Light")
    }

    // ---------------------------------------------------------------- cloud sync display
    function test_footer_sync_states() {
        setUpFrame()
        var footerText = findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerLastSync")
        verify(footerText !== null)
        compare(footerText.text, "LAST CLOUD SYNC: 01.01.2026")

        // The cloud object does not carry its sync signals yet: the handlers its
        // connections call are driven directly.
        area.onCloudSyncStatus("Firmware", 3, 10)
        verify(cfg.isCloudSyncing)
        compare(cfg.m_syncFileType, "Firmware CLOUD SYNCING")
        compare(cfg.m_syncFileValue, "3/10 - ")
        var row = findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerSyncRow")
        verify(row.visible)
        verify(!footerText.visible)
        findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerCancelButton").clickedList()
        compare(cloudRequests(), ["stopSync"])

        area.onCloudSyncStatus("Synchronization Complete", -1, -1)
        verify(!cfg.isCloudSyncing)
        compare(cfg.lastSync, "Synchronization Complete")
        verify(!cfg.isCloudSyncMsgWithoutPg)
        verify(area.completionTimer.running)
        tryCompare(cfg, "lastSync", "01.01.2026", 3000)
        verify(!area.completionTimer.running)
        compare(cfg.exportRemainingSeconds, 0)

        area.onCloudSyncStatus("No new files", -1, -1)
        verify(cfg.isCloudSyncMsgWithoutPg)

        area.onCloudSyncError("Network down")
        verify(cfg.isCloudSyncError)
        compare(cfg.lastSync, "Network down")
        compare(SettingsBackend.store["Data/LastCloudSync"], "Network down")
        compare(cfg.m_syncFilesTotal, 10)
        area.onCloudSyncStatus("Firmware", 1, 2)
        verify(!cfg.isCloudSyncError, "the next status clears the error")

        fx.controller.syncStatus("Packing Firmwares", 1, 4)
        verify(cfg.isSnapShotSyncing)
        compare(cfg.m_syncFileValue, "1/4")
        fx.controller.error("disk full")
        verify(!cfg.isSnapShotSyncing)
    }
    // An export waits for the sync it asked for: when that sync follows a run that was
    // under way, the run's completion starts the countdown and the next run's start
    // stops it; only that run's completion leads on.
    function test_export_waits_for_the_run_after_a_completion() {
        setUpFrame()
        cfg.m_cloudSynchingForExport = true
        area.onCloudSyncStatus("Synchronization Complete", -1, -1)
        verify(area.completionTimer.running)
        area.onCloudSyncStatus("Checking for Updates...", -1, -1)
        verify(!area.completionTimer.running)
        verify(cfg.m_cloudSynchingForExport)
        area.onCloudSyncStatus("Synchronization Complete", -1, -1)
        verify(area.completionTimer.running)
        cfg.m_cloudSynchingForExport = false
    }
    // Every failure the controller reports is shown with its text (a refused snapshot
    // import, a failed GDTF or snapshot export); OK closes it.
    function test_reported_failures_are_shown_data() {
        return [
            { tag: "snapshot import refused",
              text: "Snapshot import refused: the archive lists an entry outside the library" },
            { tag: "GDTF export failed", text: "2 of 5 GDTF files could not be exported." },
            { tag: "snapshot export busy", text: "A library export or import is already running." }
        ]
    }
    function test_reported_failures_are_shown(data) {
        setUpFrame()
        var dialog = area.errorDialog
        verify(!dialog.visible)
        fx.controller.error(data.text)
        tryVerify(function() { return dialog.visible }, 5000)
        compare(dialog.messageText, data.text)
        verify(dialog.showOK)
        dialog.okButtonPressed()
        verify(!dialog.visible)
    }
    // A refused manual download is shown with its reason; a run under way for an export
    // goes on (the next list still counts, the export still waits for it) and the
    // stored last sync is not replaced by the refusal.
    function test_refused_download_leaves_the_run() {
        setUpFrame()
        var dialog = area.errorDialog
        cfg.m_cloudSynchingForExport = true
        area.onCloudSyncStatus("Firmware", 1, 3)
        verify(cfg.isCloudSyncing)
        var text = "Download not started: S_F_1.9.TovrekFirmware (another cloud synchronization is running; ask again when it has ended)"
        fx.sync.downloadRefused(text)
        tryVerify(function() { return dialog.visible }, 5000)
        compare(dialog.messageText, text)
        verify(cfg.isCloudSyncing)
        verify(cfg.m_cloudSynchingForExport)
        verify(!cfg.isCloudSyncError)
        compare(SettingsBackend.store["Data/LastCloudSync"], "01.01.2026")
        dialog.okButtonPressed()
        verify(!dialog.visible)
    }
    // An identify switch some fixtures did not take names each with its reason, a stale
    // report too; a report that comes while the last is open is added to it; OK closes.
    function test_identify_not_taken_is_shown() {
        setUpFrame()
        var dialog = area.errorDialog
        verify(!dialog.visible)
        fx.configure.identifyNotTaken(true, 4, [
            { label: "Front wash", uid: "0x545200000a01", subDevice: 0, reason: 1, nackReason: 0 },
            { label: "", uid: "0x545200000a03", subDevice: 2, reason: 0, nackReason: 6 },
            { label: "<b>Truss</b>", uid: "0x545200000a04", subDevice: 0, reason: 2, nackReason: 0 },
            { label: "Side spot", uid: "0x545200000a05", subDevice: 0, reason: 4, nackReason: 0 }], true)
        tryVerify(function() { return dialog.visible }, 5000)
        compare(dialog.headingText, "Identify")
        var on = "Identify was not switched on for:\n"
                 + "Front wash (0x545200000a01): no answer\n"
                 + "0x545200000a03 sub-device 2: refused by the fixture, NACK reason 0x0006\n"
                 + "<b>Truss</b> (0x545200000a04): no connection to it\n"
                 + "Side spot (0x545200000a05): answered, but reads back the state it had"
        compare(dialog.messageText, on)
        compare(dialog.messageTextFormat, Text.PlainText)
        fx.configure.identifyNotTaken(false, 1, [
            { label: "Front wash", uid: "0x545200000a01", subDevice: 0, reason: 3, nackReason: 0 }], false)
        var off = "Identify was not switched off for (these may still be flashing):\n"
                  + "Front wash (0x545200000a01): RDM stopped before the switch went out"
        compare(dialog.messageText, on + "\n\n" + off)
        dialog.okButtonPressed()
        verify(!dialog.visible)
        // a later report stands alone
        fx.configure.identifyNotTaken(false, 1, [
            { label: "Front wash", uid: "0x545200000a01", subDevice: 0, reason: 3, nackReason: 0 }], false)
        tryVerify(function() { return dialog.visible }, 5000)
        compare(dialog.messageText, off)
        dialog.okButtonPressed()
    }
    // The main window closed while a firmware upload runs: the close is held and the
    // user reads what closing would cut short; Cancel keeps the window and the work,
    // Close ends both.
    function test_close_held_asks_the_user() {
        var main = createTemporaryObject(mainWindowComponent, testCase)
        tryVerify(function() { return main.visible })
        setUpFrame(undefined, main.contentItem, main)
        StandInLog.setAnswer("Controller.firmwareUploadRunning", true)
        var dialog = area.closeHeldDialog
        verify(!dialog.visible)
        main.close()
        verify(main.visible)
        tryVerify(function() { return dialog.visible }, 5000)
        compare(dialog.headingText, PR.const_CLOSE_HELD_HEADING)
        compare(dialog.messageText, PR.const_CLOSE_HELD_MESSAGE.arg(PR.const_CLOSE_HELD_FIRMWARE))
        verify(dialog.showOK && dialog.showCancel)
        compare(dialog.okText, PR.const_TITLE_CLOSE)
        dialog.cancelButtonPressed()
        verify(!dialog.visible)
        verify(main.visible)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 0)

        main.close()
        tryVerify(function() { return dialog.visible }, 5000)
        dialog.okButtonPressed()
        verify(!dialog.visible)
        verify(!main.visible)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 1)
    }
    // Once, shortly after start: the running version, then the check.
    function test_software_update_check_started_once() {
        setUpFrame()
        tryVerify(function() { return !area.softwareUpdateTimer.running }, 3000)
        compare(StandInLog.of("syncWithCloud"), ["updateVersionNumber " + PR.const_Version, "startSoftwareUpdateTimer"])
        compare(String(area.popupLoaderItem.source), "")
    }
    // A window without the cloud object leaves start-up going on.
    function test_software_update_check_without_the_cloud_object() {
        setUpFrame()
        cfg.ctxSyncWithCloud = null
        StandInLog.reset()
        area.softwareUpdateTimer.restart()
        tryVerify(function() { return !area.softwareUpdateTimer.running }, 3000)
        compare(StandInLog.of("syncWithCloud"), [])
    }

    // ---------------------------------------------------------------- cable and DFU
    function test_device_status_data() {
        return [
            { tag: "105 vs 110", cable: "105", latest: "110", usb: "1.05", newest: "1.10", available: true, state: "Available" },
            { tag: "995 vs 1000", cable: "995", latest: "1000", usb: "9.95", newest: "10.00", available: true, state: "Available" },
            { tag: "up to date", cable: "210", latest: "210", usb: "2.10", newest: "2.10", available: false, state: "You are up to date" },
            { tag: "cable newer", cable: "300", latest: "210", usb: "3.00", newest: "2.10", available: false, state: "You are up to date" },
            { tag: "unknown cable", cable: "", latest: "210", usb: "", newest: "2.10", available: false, state: "-" }
        ]
    }
    function test_device_status(data) {
        setUpFrame()
        StandInLog.setAnswer("DfuModel.cableVersion", data.cable)
        StandInLog.setAnswer("DfuModel.getLatestVersion", data.latest)
        fx.controller.deviceStatus(1)
        compare(StandInLog.of("Settings.set_USBSTS"), [true])
        verify(!cfg.usbConnectionStatus)
        fx.controller.deviceStatus(0)
        compare(StandInLog.of("Settings.set_USBSTS"), [true, false])
        verify(cfg.usbConnectionStatus)
        compare(cfg.usbVersion, data.usb)
        compare(cfg.latestUsbVersion, data.newest)
        compare(cfg.isLatestDFUAvailable, data.available)
        // The footer claims up to date only for a version it has read.
        compare(findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerCableState").text, data.state)
        fx.controller.deviceStatus(4)
        compare(StandInLog.of("Settings.set_USBSTS"), [true, false], "other states are ignored")
    }
    function test_dfu_status() {
        setUpFrame()
        var state = findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerCableState")
        compare(state.text, "Cable Not Available")
        fx.controller.dfuStatus(10)
        compare(StandInLog.of("Settings.set_DFUSTS"), [true])
        verify(cfg.dfuConnectionStatus)
        compare(state.text, "Ready for update")
        fx.controller.dfuStatus(9)
        compare(StandInLog.of("Settings.set_DFUSTS"), [true, false])
        fx.controller.dfuStatus(3)
        compare(StandInLog.of("Settings.set_DFUSTS"), [true, false])
        fx.controller.deviceStatus(0)
        compare(state.text, "Available")
    }

    // ---------------------------------------------------------------- popups and dialogs
    function test_owned_popups_load_data() {
        return [
            { tag: "about", file: PR.const_POPUP_ABOUT },
            { tag: "instructions", file: PR.const_POPUP_INSTRUCTIONS },
            { tag: "preferences", file: PR.const_POPUP_PREFERENCES },
            { tag: "logging", file: PR.const_POPUP_LOGGING },
            { tag: "dmx info", file: PR.const_POPUP_DMX_INFO }
        ]
    }
    function test_owned_popups_load(data) {
        setUpFrame()
        area.openPopup(data.file)
        compare(area.popupLoaderItem.status, Loader.Ready)
        compare(area.popupLoaderItem.item.globalConfig, cfg)
        area.popupLoaderItem.item.closePage()
        compare(String(area.popupLoaderItem.source), "")
    }
    function test_popup_stacking_and_escape() {
        // in the test's own window, which receives the key events
        setUpFrame(undefined, testCase.Window.contentItem)
        area.openPopup(PR.const_POPUP_ABOUT)
        var firstZ = area.popupLoaderItem.z
        area.openSubPopup(PR.const_POPUP_DMX_INFO)
        verify(area.subPopupLoaderItem.z > firstZ, "a popup loaded later lies above")
        cfg.m_cloudSynchingForExport = true
        cfg.isCloudSyncing = true
        area.subPopupLoaderItem.item.closePage()
        verify(!cfg.m_cloudSynchingForExport)
        compare(String(area.subPopupLoaderItem.source), "")
        compare(cloudRequests(), ["stopSync"], "closing the sync window during a run stops it")
        area.popupLoaderItem.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(String(area.popupLoaderItem.source), "", "Escape closes the popup")
    }
    function test_missing_popups_are_coped_with() {
        setUpFrame()
        area.openPopup("Views/Popups/NoSuchPopup.qml")
        compare(String(area.popupLoaderItem.source), "")
        compare(area.popupLoaderItem.file, "")
        area.openSubPopup("Views/Popups/NoSuchSubPopup.qml")
        compare(String(area.subPopupLoaderItem.source), "")
        area.openPopup(PR.const_POPUP_ABOUT)
        compare(area.popupLoaderItem.status, Loader.Ready, "the frame still works afterwards")
    }

    // Popups built on the Controls' Popup type: the frame opens them, hands them the
    // shared state's objects and empties its loader when they close.
    function test_connection_settings_popup() {
        setUpFrame()
        area.openPopup(PR.const_POPUP_CONNECTION_SETTINGS)
        compare(area.popupLoaderItem.status, Loader.Ready)
        var popup = area.popupLoaderItem.item
        tryCompare(popup, "opened", true)
        compare(popup.settingsObj, fx.settings)
        compare(popup.rdmController, fx.rdm)
        compare(popup.parameterVM, fx.vm)
        compare(popup.currentIP, "2.0.0.10")
        compare(popups(), [PopupName.CONNECTION_SETTINGS], "the RDM controller is told it is open")
        fx.vm.artNetDeviceDiscoveredCount = 3
        compare(findChild(popup.contentItem, "artNetCount").text, "3")
        fx.settings.isUSB = false
        cfg.usbVersion = "1.05"
        compare(findChild(popup.contentItem, "cableVersion").text, "1.05")

        popup.close()
        tryCompare(area.popupLoaderItem, "file", "")
        compare(String(area.popupLoaderItem.source), "")
        compare(popups(), [PopupName.CONNECTION_SETTINGS, PopupName.NONE])

        // replaced by another popup while open: the controller hears NONE as well
        area.openPopup(PR.const_POPUP_CONNECTION_SETTINGS)
        tryCompare(area.popupLoaderItem.item, "opened", true)
        area.openPopup(PR.const_POPUP_ABOUT)
        compare(popups()[popups().length - 1], PopupName.NONE)
        compare(area.popupLoaderItem.file, PR.const_POPUP_ABOUT)
    }
    function test_cable_popup() {
        setUpFrame()
        cfg.mccAvailable()
        compare(area.popupLoaderItem.file, PR.const_POPUP_CABLE)
        var popup = area.popupLoaderItem.item
        tryCompare(popup, "opened", true)
        compare(popup.dfuModel, fx.dfu)
        compare(popup.controller, fx.controller)
        var list = findChild(popup.contentItem, "dfuImageList")
        compare(list.count, 2)
        var update = findChild(popup.contentItem, "updateButton")
        verify(!update.enabled, "no update until the cable is in DFU mode")
        fx.controller.dfuStatus(10)
        verify(cfg.dfuConnectionStatus)
        verify(update.enabled)
        popup.startUpdate()
        verify(popup.updating)
        compare(StandInLog.of("Controller"), ["holdDFUThread true"])
        compare(StandInLog.of("DfuModel"), ["updateDFUFirmware"])
        verify(cfg.mcc_ProgressVisible, "the footer shows the update's progress")
        fx.dfu.dfuProgress("writing", "40")
        compare(cfg.mcc_ValProgress, 40)
        fx.dfu.updateCompleted()
        verify(!popup.updating)
        compare(StandInLog.of("Controller"), ["holdDFUThread true", "holdDFUThread false"])
        verify(!cfg.mcc_ProgressVisible)

        findChild(popup.contentItem, "closeButton").clicked()
        tryCompare(area.popupLoaderItem, "file", "")
    }
    function test_dmx_info_popup() {
        setUpFrame()
        cfg.navigatePage(ScreenIds.rdm)
        cfg.popupDmxInfoOpen("Head", "Description", "Text")
        verify(cfg.dmxInfoVisible)
        compare(area.popupLoaderItem.item.headText, "Head")
        cfg.popupDmxInfoUpdate("Head 2", "Description 2", "Text 2")
        compare(area.popupLoaderItem.item.headText, "Head 2")
        compare(area.popupLoaderItem.item.infoText, "Text 2")
        cfg.navigatePage(ScreenIds.gdtf)
        verify(!cfg.dmxInfoVisible)
        compare(String(area.popupLoaderItem.source), "")
    }
    function test_about_taps_unlock_logging() {
        setUpFrame()
        area.openPopup(PR.const_POPUP_ABOUT)
        var about = area.popupLoaderItem.item
        for (var i = 0; i < 7; ++i)
            about.detailsTapped()
        verify(!fx.logger.logEnabled)
        about.detailsTapped()
        verify(fx.logger.logEnabled)
        compare(area.popupLoaderItem.file, PR.const_POPUP_LOGGING)
        compare(area.popupLoaderItem.status, Loader.Ready)
        verify(typeof area.popupLoaderItem.item.folderDialogFunction === "function")
    }
    function test_preferences_store_choices() {
        setUpFrame({})
        area.openPopup(PR.const_POPUP_PREFERENCES)
        var popup = area.popupLoaderItem.item
        var themeBox = findChild(popup, "themeBox")
        themeBox.currentIndex = 1
        popup.save()
        compare(SettingsBackend.store["Theme/Mode"], "Light")
        compare(cfg.themeColor, "Light")
        compare(SettingsBackend.store["firmwarefiles_SyncMode"], "Auto-Download Latest Only")
        compare(SettingsBackend.store["partsfinderfiles_SyncMode"], "Manual Download Only")
        compare(cloudRequests(), ["forceNewSync"], "the new modes take effect at once")
        compare(String(area.popupLoaderItem.source), "")
    }
    function test_dialog_dispatch_by_title() {
        setUpFrame()
        // each accepted file goes to the controller's operation its dialog names
        area.fileDialogAccepted(PR.const_DLG_IMPORT_FIRMWARE, "file:///tmp/a.TovrekFirmware")
        area.fileDialogAccepted(PR.const_DLG_IMPORT_SNAPSHOT, "file:///tmp/b.TovrekCloudSnapshot")
        area.fileDialogAccepted(PR.const_DLG_EXPORT_SNAPSHOT, "file:///tmp/c.TovrekCloudSnapshot")
        area.fileDialogAccepted("Something else", "file:///tmp/d")
        area.folderDialogAccepted(PR.const_DLG_EXPORT_GDTF, "file:///tmp/gdtf")
        compare(StandInLog.of("Controller"), ["importFile file:///tmp/a.TovrekFirmware",
                                              "importAll file:///tmp/b.TovrekCloudSnapshot",
                                              "exportAll file:///tmp/c.TovrekCloudSnapshot",
                                              "exportGDTFAll file:///tmp/gdtf"])
        // a window without the controller: accepted files go nowhere, nothing throws
        StandInLog.reset()
        cfg.ctxController = null
        area.fileDialogAccepted(PR.const_DLG_IMPORT_FIRMWARE, "file:///tmp/a.TovrekFirmware")
        area.folderDialogAccepted(PR.const_DLG_EXPORT_GDTF, "file:///tmp/gdtf")
        compare(StandInLog.of("Controller"), [])
        area.folderDialogAccepted(PR.const_DLG_EXPORT_LOGS, "file:///home/user/my%20logs")
        area.folderDialogAccepted(PR.const_DLG_EXPORT_LOGS, "file:///C:/Users/logs")
        compare(StandInLog.of("TovrekLogger.exportLogs"), ["/home/user/my logs", "C:/Users/logs"])
        area.folderDialogRejected(PR.const_DLG_EXPORT_LOGS)
        compare(StandInLog.count("TovrekLogger.exportLogFailed"), 1)
    }

    // ---------------------------------------------------------------- menus
    function entryByLabel(entries, label) {
        for (var i = 0; i < entries.length; ++i)
            if (entries[i].label === label)
                return entries[i]
        return null
    }
    function test_menu_entries() {
        setUpFrame()
        verify(!entryByLabel(area.ieMenuEntries, "Export Firmware").enabled)
        verify(!entryByLabel(area.ieMenuEntries, "Export RDM Patch List").enabled)
        cfg.navigatePage(ScreenIds.rdm)
        verify(!entryByLabel(area.ieMenuEntries, "Export RDM Patch List").enabled,
               "the view model reports no discovered fixture count yet")

        // the configuration hub has no template table yet: importing is offered on
        // its page, exporting a selection is not, and nothing throws
        cfg.navigatePage(ScreenIds.rdmSettingsTemplate)
        compare(area.templateTable, null)
        verify(entryByLabel(area.ieMenuEntries, "Import Fixture Configuration").enabled)
        verify(!entryByLabel(area.ieMenuEntries, "Export Fixture Configuration").enabled)
        cfg.navigatePage(ScreenIds.standAlone)
        verify(entryByLabel(area.ieMenuEntries, "Import Stand-Alone Show").enabled)
        verify(!entryByLabel(area.ieMenuEntries, "Export Stand-Alone Show").enabled)

        cfg.menuClicked = true
        cfg.supportMenuVisible = true
        area.chooseMenuEntry(entryByLabel(area.helpMenuEntries, "Tovrek Tech Support"))
        compare(StandInLog.of("utils.openUrl"), [PR.const_URL_SUPPORT])
        verify(cfg.menuClicked, "link entries keep the menu open")

        verify(entryByLabel(area.helpMenuEntries, "Logging").shown === false)
        fx.logger.logEnabled = true
        verify(entryByLabel(area.helpMenuEntries, "Logging").shown === true)
    }
    // Entries whose application object the window lacks stay disabled on their page
    // and do nothing when chosen.
    function test_menu_entries_without_their_object_data() {
        return [
            { tag: "import firmware", label: "Import Firmware", page: ScreenIds.fixtureUpdate, absent: "ctxController" },
            { tag: "export all gdtf", label: "Export All GDTF Files", page: ScreenIds.gdtf, absent: "ctxController" },
            { tag: "import parts finder", label: "Import Partsfinder Component", page: ScreenIds.partsFinder,
              absent: "ctxPfController" },
            { tag: "force sync new", label: "Force Cloud Sync New", page: ScreenIds.fixtureUpdate, absent: "ctxSyncWithCloud" },
            { tag: "force sync all", label: "Force Cloud Sync All", page: ScreenIds.fixtureUpdate, absent: "ctxSyncWithCloud" },
            { tag: "import snapshot", label: "Import Cloud Snapshot from File", page: ScreenIds.fixtureUpdate,
              absent: "ctxController" },
            { tag: "export snapshot", label: "Export Cloud Snapshot to File", page: ScreenIds.fixtureUpdate,
              absent: "ctxController" }
        ]
    }
    function test_menu_entries_without_their_object(data) {
        setUpFrame()
        fx.controller.fwFilesCount = 3
        cfg[data.absent] = null
        cfg.navigatePage(data.page)
        var entries = area.ieMenuEntries
        var entry = entryByLabel(entries, data.label)
        verify(entry !== null)
        verify(!entry.enabled)
        cfg.menuClicked = true
        cfg.ieMenuVisible = true
        var ieMenu = findChild(area, "ieMenu")
        verify(!ieMenu.choose(entries.indexOf(entry)))
        verify(cfg.ieMenuVisible, "a disabled entry leaves the menu open")
        verify(!area.fileDialog.visible && !area.folderDialog.visible)
        compare(String(area.popupLoaderItem.source), "")
    }
    function test_menu_bar() {
        SettingsBackend.reset({})
        StandInLog.reset()
        var stubs = makeStubs()
        var config = makeConfig(stubs)
        var bar = createTemporaryObject(menuBarComponent, host.contentItem, { globalConfig: config })
        // administrator icons
        verify(!findChild(bar, "pageIcon_8").visible)
        stubs.controller.authenticate = true
        stubs.controller.authenticateLevel = "Low"
        verify(findChild(bar, "pageIcon_8").visible)
        verify(!findChild(bar, "pageIcon_9").visible)
        verify(!findChild(bar, "pageIcon_10").visible)
        stubs.controller.authenticateLevel = "High"
        verify(findChild(bar, "pageIcon_9").visible && findChild(bar, "pageIcon_10").visible)

        // menu icons are ignored during a firmware upload
        config.isFwUploading = true
        bar.menuIconClicked("ie", findChild(bar, "menuIcon_ie"))
        verify(!config.menuClicked)
        config.isFwUploading = false
        bar.menuIconClicked("settings", findChild(bar, "menuIcon_settings"))
        verify(config.menuClicked && config.settingsMenuVisible)
        bar.menuIconEntered("help", findChild(bar, "menuIcon_help"))
        verify(config.supportMenuVisible && !config.settingsMenuVisible)
        bar.menuIconClicked("help", findChild(bar, "menuIcon_help"))
        verify(!config.menuClicked && !config.supportMenuVisible)

        // refresh only on the RDM pages
        config.currentPage = ScreenIds.fixtureUpdate
        verify(!bar.refreshUsable)
        bar.refreshDiscovery()
        compare(StandInLog.count("RDM_ControllerObj.onDiscoveryRefresh"), 0)
        config.currentPage = ScreenIds.rdm
        verify(bar.refreshUsable)
        stubs.vm.artNetDeviceDiscoveredCount = 2
        stubs.vm.orbanisCableDeviceDiscoveredCount = 3
        compare(bar.fixtureCount, 5)
        bar.refreshDiscovery()
        compare(StandInLog.count("RDM_ControllerObj.onDiscoveryRefresh"), 1)
        config.currentPage = ScreenIds.standAlone
        compare(bar.fixtureCount, 0, "the hub has no selection table yet")
        config.standAloneCreateEditWindowVisible = true
        verify(!bar.refreshUsable)

        // link status
        compare(bar.networkToolTip, "Please Connect Network cable")
        stubs.settings.isEth = true
        compare(bar.networkToolTip, "Ethernet Cable OK")
        stubs.rdm.ethernetStatus = "Address in use"
        compare(bar.networkToolTip, "Network Adapter occupied by other application")
        compare(bar.cableToolTip, "No Orbanis Cable Connected")
        stubs.settings.isUSB = false
        compare(bar.cableToolTip, "Orbanis Cable OK")
    }
    function test_discovery_indicator() {
        SettingsBackend.reset({})
        var stubs = makeStubs()
        var config = makeConfig(stubs)
        var bar = createTemporaryObject(menuBarComponent, host.contentItem, { globalConfig: config })
        verify(!bar.discoveryTimerRunning)
        stubs.rdm.isDiscoveryStarted = true
        verify(bar.discoveryTimerRunning)
        var seen = { green: false, red: false }
        tryVerify(function() { seen[bar.discoveryGreen ? "green" : "red"] = true; return seen.green && seen.red }, 3000)
        stubs.rdm.isDiscoveryStarted = false
        compare(bar.discoveryIdleCount, 0)
        tryVerify(function() { return !bar.discoveryTimerRunning }, 5000, "blinking stops after the idle ticks")
        verify(!bar.discoveryGreen, "the red picture stays")
        compare(bar.discoveryIdleCount, 0)
        stubs.rdm.isDiscoveryStarted = true
        verify(bar.discoveryTimerRunning, "a new discovery restarts it")
    }

    // ---------------------------------------------------------------- cloud sync windows
    function dialogsOpened() {
        return RQLogger.lines.filter(function(line) { return line.indexOf("Snapshot export: choosing the file") >= 0 }).length
    }
    function closeDialogs() {
        if (area.fileDialog.visible)
            area.fileDialog.reject()
    }
    function setSynced(fw, fix, gdtf, pf) {
        fx.sync.hasFwSynced = fw
        fx.sync.hasFixSynced = fix
        fx.sync.hasGDTFSynced = gdtf
        fx.sync.hasPfSynced = pf
    }

    // First start, boxes left alone: the default texts are stored, the sync starts,
    // then the window closes. Every text of the window is shown whole.
    function test_first_start_window() {
        SettingsBackend.reset({})
        StandInLog.reset()
        var stubs = makeStubs()
        var popup = createTemporaryObject(firstStartComponent, host.contentItem)
        var config = findChild(popup, "initialCloudSyncConfig")
        config.ctxSyncWithCloud = stubs.sync
        config.ctxUtils = stubs.utils
        compare(findChild(popup, "initialCloudSyncTitle").text, "Cloud Sync Settings")
        var names = ["syncModeLabel", "fwSyncModeLabel", "pfSyncModeLabel"]
        for (var i = 0; i < names.length; ++i)
            verify(!findChild(popup, names[i]).truncated, names[i] + " is cut")
        var boxes = ["fwSyncModeBox", "pfSyncModeBox"]
        for (var b = 0; b < boxes.length; ++b) {
            var box = findChild(popup, boxes[b])
            verify(box.width >= 180, boxes[b])
            var right = box.mapToItem(popup, box.width, 0).x
            verify(right <= popup.width, boxes[b] + " runs out of the window: " + right)
            for (var t = 0; t < box.count; ++t) {
                box.currentIndex = t
                var needed = box.contentItem.contentWidth + box.contentItem.leftPadding + box.contentItem.rightPadding
                verify(needed <= box.contentItem.width + 0.5,
                       box.textAt(t) + " is cut: " + needed + " > " + box.contentItem.width)
            }
        }
        findChild(popup, "fwSyncModeBox").currentIndex = 1
        findChild(popup, "pfSyncModeBox").currentIndex = 1
        mouseClick(findChild(popup, "initialCloudSyncOk"))
        compare(SettingsBackend.store["firmwarefiles_SyncMode"], "Auto-Download Latest Only")
        compare(SettingsBackend.store["partsfinderfiles_SyncMode"], "Manual Download Only")
        compare(StandInLog.of("syncWithCloud"), ["startCloudSync"])
        compare(StandInLog.of("utils.closeInitialCloudSyncDialog"), ["startCloudSync"],
                "the window closes after the sync was started")
    }

    function test_export_snapshot_entry_data() {
        return [
            { tag: "firmware not synced", synced: [false, true, true, true], prepare: true, run: false, dialog: 0 },
            { tag: "parts finder not synced", synced: [true, true, true, false], prepare: true, run: false, dialog: 0 },
            { tag: "fixture files not synced", synced: [true, false, true, true], prepare: false, run: true, dialog: 0 },
            { tag: "GDTF not synced", synced: [true, true, false, true], prepare: false, run: true, dialog: 0 },
            { tag: "all synced", synced: [true, true, true, true], prepare: false, run: false, dialog: 1 }
        ]
    }
    function test_export_snapshot_entry(data) {
        setUpFrame()
        setSynced(data.synced[0], data.synced[1], data.synced[2], data.synced[3])
        area.exportSnapshot()
        compare(area.popupLoaderItem.file, data.prepare ? PR.const_POPUP_EXPORT_CLOUD_SYNC : "")
        compare(cloudRequests(), data.run ? ["forceNewSync"] : [])
        compare(cfg.m_cloudSynchingForExport, data.run)
        compare(area.subPopupLoaderItem.file, "", "the sync window waits for the run's first count")
        compare(dialogsOpened(), data.dialog)
        if (data.run) {
            area.onCloudSyncStatus("FIXTURE", 0, 2)
            compare(area.subPopupLoaderItem.file, PR.const_POPUP_CLOUD_SYNC)
        }
        closeDialogs()
    }

    function test_export_preparation_window_data() {
        return [
            { tag: "both missing, left alone", fw: false, pf: false, pick: [], text: "Export", request: "" },
            { tag: "only parts finder shown, download all", fw: true, pf: false, pick: ["pfAll"],
              text: "Download & Export", request: "forceCustomDownload 2 0 0 0" },
            { tag: "only firmware shown, latest", fw: false, pf: true, pick: ["fwLatest"],
              text: "Download & Export", request: "forceCustomDownload 1 1 0 0" },
            { tag: "both, all firmware", fw: false, pf: false, pick: ["fwAll"],
              text: "Download & Export", request: "forceCustomDownload 0 1 0 0" },
            { tag: "both, back to the first choices", fw: false, pf: false, pick: ["fwAll", "pfAll", "fwOnlyDownloaded", "pfOnlyDownloaded"],
              text: "Export", request: "" }
        ]
    }
    function test_export_preparation_window(data) {
        setUpFrame()
        setSynced(data.fw, true, true, data.pf)
        area.openPopup(PR.const_POPUP_EXPORT_CLOUD_SYNC)
        var popup = area.popupLoaderItem.item
        compare(findChild(popup, "exportFirmwareGroup").visible, !data.fw)
        compare(findChild(popup, "exportPartsFinderGroup").visible, !data.pf)
        verify(findChild(popup, "fwOnlyDownloaded").checked)
        verify(findChild(popup, "pfOnlyDownloaded").checked)
        compare(findChild(popup, "exportPrepareMain").lbl_text, "Export")
        waitForRendering(popup) // the groups are laid out when drawn
        for (var i = 0; i < data.pick.length; ++i)
            mouseClick(findChild(popup, data.pick[i]))
        compare(findChild(popup, "exportPrepareMain").lbl_text, data.text)
        mouseClick(findChild(popup, "exportPrepareMain"))
        compare(String(area.popupLoaderItem.source), "", "the window closes")
        if (data.request === "") {
            compare(cloudRequests(), [])
            compare(dialogsOpened(), 1, "Export opens the file dialog")
            verify(!cfg.m_cloudSynchingForExport)
        } else {
            compare(cloudRequests(), [data.request])
            verify(cfg.m_cloudSynchingForExport)
            compare(area.subPopupLoaderItem.file, PR.const_POPUP_CLOUD_SYNC)
            compare(dialogsOpened(), 0)
        }
        closeDialogs()
    }
    function test_export_preparation_cancel() {
        setUpFrame()
        setSynced(false, true, true, false)
        area.openPopup(PR.const_POPUP_EXPORT_CLOUD_SYNC)
        mouseClick(findChild(area.popupLoaderItem.item, "exportPrepareCancel"))
        compare(String(area.popupLoaderItem.source), "")
        compare(cloudRequests(), [])
        compare(dialogsOpened(), 0)
        verify(!cfg.m_cloudSynchingForExport)
    }

    // Heading and body of the sync window, in their order of precedence.
    function test_sync_window_views_data() {
        return [
            { tag: "error over progress", error: true, syncing: true, withoutPg: false,
              heading: "Error", view: "cloudSyncErrorView", tick: false },
            { tag: "progress", error: false, syncing: true, withoutPg: true,
              heading: "FIRMWARE CLOUD SYNCING", view: "cloudSyncProgressView", tick: false },
            { tag: "message without counts", error: false, syncing: false, withoutPg: true,
              heading: " CLOUD SYNCING", view: "cloudSyncDoneView", tick: false },
            { tag: "done", error: false, syncing: false, withoutPg: false,
              heading: "LAST CLOUD SYNC", view: "cloudSyncDoneView", tick: true }
        ]
    }
    function test_sync_window_views(data) {
        setUpFrame()
        cfg.lastSync = "Unable to connect"
        cfg.m_syncFileType = "FIRMWARE CLOUD SYNCING"
        cfg.m_syncFileValue = "1/3 - 2.00 KB"
        cfg.isCloudSyncError = data.error
        cfg.isCloudSyncing = data.syncing
        cfg.isCloudSyncMsgWithoutPg = data.withoutPg
        area.openSubPopup(PR.const_POPUP_CLOUD_SYNC)
        var popup = area.subPopupLoaderItem.item
        compare(findChild(popup, "cloudSyncHeading").text, data.heading)
        var views = ["cloudSyncErrorView", "cloudSyncProgressView", "cloudSyncDoneView"]
        for (var i = 0; i < views.length; ++i)
            compare(findChild(popup, views[i]).visible, views[i] === data.view, views[i])
        if (data.view === "cloudSyncDoneView") {
            compare(findChild(popup, "cloudSyncTick").visible, data.tick)
            compare(findChild(popup, "cloudSyncExport").lbl_text, "Export (Starts in 5s)")
        }
        if (data.view === "cloudSyncProgressView") {
            compare(findChild(popup, "cloudSyncDownloaded").text, "Downloaded: 1/3 - 2.00 KB")
            mouseClick(findChild(popup, "cloudSyncCancel"))
            compare(cloudRequests(), ["stopSync"])
        }
        if (data.view === "cloudSyncErrorView") {
            compare(findChild(popup, "cloudSyncErrorText").text, "Unable to connect")
            mouseClick(findChild(popup, "cloudSyncErrorOk"))
            compare(String(area.subPopupLoaderItem.source), "")
        }
    }

    // A run's end text says per library what came in: more lines than the window holds
    // stay above the OK button and scroll, never over it.
    function test_cloudSyncErrorOfManyLinesScrolls() {
        setUpFrame()
        var lines = ["Unable to connect: S_G_2.0.TovrekFirmware"]
        for (var i = 0; i < 12; ++i)
            lines.push("FIRMWARE: 1/3 brought in; failed: A_" + i + ".TovrekFirmware; not reached: B_" + i + ".TovrekFirmware")
        cfg.lastSync = lines.join("\n")
        cfg.isCloudSyncError = true
        cfg.isCloudSyncing = false
        area.openSubPopup(PR.const_POPUP_CLOUD_SYNC)
        var popup = area.subPopupLoaderItem.item
        var scroll = findChild(popup, "cloudSyncErrorScroll")
        var ok = findChild(popup, "cloudSyncErrorOk")
        verify(scroll !== null)
        compare(findChild(popup, "cloudSyncErrorText").text, cfg.lastSync)
        tryVerify(function() { return scroll.height > 0 && scroll.contentHeight > scroll.height })
        var bottom = scroll.mapToItem(popup, 0, scroll.height).y
        var okTop = ok.mapToItem(popup, 0, 0).y
        verify(bottom <= okTop, bottom + " > " + okTop)
        scroll.contentY = scroll.contentHeight - scroll.height
        verify(scroll.contentY > 0)
        mouseClick(ok)
        compare(String(area.subPopupLoaderItem.source), "")
    }

    // "Synchronization Complete" after an export's run: one file dialog, whether the
    // countdown ends or its button is pressed first; the windows go.
    function test_export_countdown_data() {
        return [ { tag: "countdown ends", press: false }, { tag: "button pressed early", press: true } ]
    }
    function test_export_countdown(data) {
        setUpFrame()
        area.syncCompleteTickInterval = 100
        setSynced(true, false, true, true)
        area.exportSnapshot()
        area.onCloudSyncStatus("FIXTURE", 1, 2)
        compare(area.subPopupLoaderItem.file, PR.const_POPUP_CLOUD_SYNC)
        area.onCloudSyncStatus("Synchronization Complete", -1, -1)
        verify(area.completionTimer.running)
        compare(cfg.exportRemainingSeconds, 5)
        var popup = area.subPopupLoaderItem.item
        verify(findChild(popup, "cloudSyncDoneView").visible)
        compare(findChild(popup, "cloudSyncExport").lbl_text, "Export (Starts in 5s)")
        if (data.press) {
            mouseClick(findChild(popup, "cloudSyncExport"))
            verify(!area.completionTimer.running, "the button ends the countdown")
        }
        tryVerify(function() { return !area.completionTimer.running }, 5000)
        compare(dialogsOpened(), 1)
        verify(!cfg.m_cloudSynchingForExport)
        compare(String(area.subPopupLoaderItem.source), "")
        wait(700) // longer than the rest of the countdown
        compare(dialogsOpened(), 1, "no second dialog")
        closeDialogs()
    }

    // One library's last package is in (its count reaches its total) while the run
    // goes on with the next lists: nothing says the sync is done, the export cannot
    // start yet, and the footer keeps showing the run. Only the run's final message
    // ends it.
    function test_library_done_is_not_run_done() {
        setUpFrame()
        setSynced(true, false, true, true)
        area.exportSnapshot()
        fx.sync.syncStatus("FIRMWARE", 1, 2)
        fx.sync.syncStatus("FIRMWARE", 2, 2)
        verify(cfg.isCloudSyncing, "the run is still going")
        var popup = area.subPopupLoaderItem.item
        verify(findChild(popup, "cloudSyncProgressView").visible)
        verify(!findChild(popup, "cloudSyncDoneView").visible, "no done view, no tick, no export button")
        verify(findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerSyncRow").visible)
        verify(!area.cloudIdle)
        compare(dialogsOpened(), 0)

        fx.sync.syncStatus("Synchronization Complete", -1, -1)
        verify(!cfg.isCloudSyncing)
        verify(findChild(popup, "cloudSyncDoneView").visible)
        area.exportFromSyncWindow()
        compare(dialogsOpened(), 1)
        closeDialogs()
    }

    // The sync window left open on an export run's error while the next run starts:
    // its message ("Checking for Updates...") is no completed run, so nothing offers
    // the export as if one were about to start; a completed run does.
    function test_sync_window_offers_export_only_after_a_complete_run() {
        setUpFrame()
        setSynced(true, true, false, true)
        area.exportSnapshot()
        fx.sync.error("Unable to connect")
        var popup = area.subPopupLoaderItem.item
        verify(findChild(popup, "cloudSyncErrorView").visible)
        fx.sync.syncStatus("Checking for Updates...", -1, -1)
        verify(findChild(popup, "cloudSyncDoneView").visible)
        verify(!findChild(popup, "cloudSyncTick").visible)
        verify(!findChild(popup, "cloudSyncExport").visible, "no export offered for a run that has not completed")

        fx.sync.syncStatus("GDTF", 1, 1)
        fx.sync.syncStatus("Synchronization Complete", -1, -1)
        verify(findChild(popup, "cloudSyncTick").visible)
        verify(findChild(popup, "cloudSyncExport").visible)
        compare(dialogsOpened(), 0)
    }

    // A run that starts while the last one's completion message is still shown (a
    // package download asked for right after a sync): the end of that message's
    // countdown does not end the new run on screen.
    function test_new_run_outlives_last_completion() {
        setUpFrame()
        fx.sync.syncStatus("Synchronization Complete", -1, -1)
        verify(area.completionTimer.running)
        fx.sync.syncStatus("FIRMWARE", 0, 1)
        verify(cfg.isCloudSyncing)
        tryVerify(function() { return !area.completionTimer.running }, 5000)
        verify(cfg.isCloudSyncing, "the download is still running")
        verify(findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerSyncRow").visible)
        verify(findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerCancelButton").visible)

        fx.sync.syncStatus("Synchronization Complete", -1, -1)
        verify(!cfg.isCloudSyncing)
        tryCompare(cfg, "lastSync", "01.01.2026", 5000)
    }

    // An export's run that fails: the sync window shows the error; no dialog opens,
    // then or after a later run.
    function test_export_run_error() {
        setUpFrame()
        setSynced(true, true, false, true)
        area.exportSnapshot()
        verify(cfg.m_cloudSynchingForExport)
        fx.sync.error("Unable to connect")
        compare(SettingsBackend.store["Data/LastCloudSync"], "Unable to connect")
        compare(area.subPopupLoaderItem.file, PR.const_POPUP_CLOUD_SYNC)
        var popup = area.subPopupLoaderItem.item
        verify(findChild(popup, "cloudSyncErrorView").visible)
        compare(findChild(popup, "cloudSyncHeading").text, "Error")
        compare(findChild(popup, "cloudSyncErrorText").text, "Unable to connect")
        verify(!cfg.m_cloudSynchingForExport)
        mouseClick(findChild(popup, "cloudSyncErrorOk"))
        compare(String(area.subPopupLoaderItem.source), "")
        // an unrelated run later
        fx.sync.syncStatus("FIRMWARE", 1, 2)
        compare(String(area.subPopupLoaderItem.source), "")
        fx.sync.syncStatus("Synchronization Complete", -1, -1)
        tryVerify(function() { return !area.completionTimer.running }, 3000)
        compare(dialogsOpened(), 0)
    }

    function test_software_update_window_data() {
        return [
            { tag: "blank text", text: "  \n ", shown: "<h1 style='text-align:center'>Orbanis Desktop v2.3.0 is now available</h1>" },
            { tag: "empty text", text: "", shown: "<h1 style='text-align:center'>Orbanis Desktop v2.3.0 is now available</h1>" },
            { tag: "notify text", text: "<p>New <a href='https://example.invalid/notes'>notes</a></p>",
              shown: "<p>New <a href='https://example.invalid/notes'>notes</a></p>" }
        ]
    }
    function test_software_update_window(data) {
        setUpFrame()
        fx.sync.displaySoftwareUpdateDialog(data.text, "2.3.0", "https://example.invalid/get")
        compare(area.popupLoaderItem.file, PR.const_POPUP_SOFTWARE_UPDATE)
        var popup = area.popupLoaderItem.item
        var text = findChild(popup, "softwareUpdateText")
        compare(text.text, data.shown)
        text.linkActivated("https://example.invalid/notes")
        mouseClick(findChild(popup, "softwareUpdateDownload"))
        compare(StandInLog.of("utils.openUrl"), ["https://example.invalid/notes", "https://example.invalid/get"])
        compare(String(area.popupLoaderItem.source), "", "the window closes")
    }

    // The show-loading table's messages open the "Critical" popup with the column and
    // the text the popup shows.
    function test_load_show_messages() {
        setUpFrame()
        var rows = [
            { command: "Re-Send", column: "Label",
              expectColumn: "Label", text: "TimeOut Occured.\n Unable to receive acknowledgement for Label command" },
            { command: "Limit Reached", column: "", expectColumn: "Limit Reached",
              text: "Unable to receive acknowledgement. Please try after sometime " },
            { command: "Overwrite", column: "", expectColumn: "Overwrite",
              text: "Parameter(Label/Fixture-Id/Mode) changed by outside application.\n Do you want to load the show again ?" },
            { command: "Other", column: "Mode", expectColumn: "", text: "" }
        ]
        for (var i = 0; i < rows.length; ++i) {
            var row = rows[i]
            area.onLoadShowMessage(row.command, "DMX Mode Overwrited by outside/fixture", 1, 4, row.column)
            var popup = area.popupLoaderItem.item
            verify(popup !== null, row.command)
            compare(area.popupLoaderItem.file, PR.const_POPUP_SOFTWARE_OVERLOAD)
            compare(popup.columnText, row.expectColumn, row.command)
            compare(popup.popupMessage, row.text, row.command)
            compare(popup.appliedRow, 1)
            compare(popup.fixtureRow, 4)
            popup.closePage()
            compare(String(area.popupLoaderItem.source), "")
        }
    }
}
