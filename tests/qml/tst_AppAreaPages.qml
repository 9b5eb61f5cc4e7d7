import QtQuick
import QtQuick.Window
import QtTest
import QVSettings 1.0
import Logging 1.0
import StandInLog 1.0
import Main.PageNames 1.0
import Quarvo.screenid 1.0
import "stubs"
import "frame"
import "../../qml/Components"
import "../../qml/Views/Common" as Common
import "../../qml/Views/Popups" as Popups
import "../../other/QuarvoConst.js" as PR

// The frame's pages, navigation, shortcuts and menus.
AppAreaCase {
    id: testCase
    name: "AppAreaPages"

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

    // A library page over an empty library says so in its first list, and a search
    // that finds nothing says that instead.
    function test_library_pages_say_an_empty_library() {
        setUpFrame()
        var lists = [
            { screen: ScreenIds.fixtureUpdate, list: "fwSeriesList", search: "fwSearchField",
              empty: PR.const_FW_LIST_EMPTY, noMatch: PR.const_FW_LIST_NO_MATCH },
            { screen: ScreenIds.partsFinder, list: "pfRangeList", search: "pfSearchField",
              empty: PR.const_PF_LIST_EMPTY, noMatch: PR.const_PF_LIST_NO_MATCH },
            { screen: ScreenIds.gdtf, list: "gdtfRangeList", search: "gdtfSearchField",
              empty: PR.const_GDTF_LIST_EMPTY, noMatch: PR.const_GDTF_LIST_NO_MATCH }
        ]
        for (var i = 0; i < lists.length; ++i) {
            var row = lists[i]
            cfg.navigatePage(row.screen)
            var page = loaderOf(row.screen).item
            var panel = findChild(page, row.list)
            compare(panel.listView.count, 0, row.list)
            var said = findChild(panel, "listEmptyText")
            verify(said !== null && said.visible, row.list)
            compare(said.text, row.empty)
            findChild(page, row.search).text = "Zz"
            compare(said.text, row.noMatch)
            findChild(page, row.search).text = ""
            compare(said.text, row.empty)
        }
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
    // Going between the RDM page and the stand-alone page, the stack hides the page left
    // before it shows the next one, both in the same turn: each page's visibility hook
    // (which withdraws or puts back its chosen fixtures' identify) runs in that order.
    function test_switch_hides_the_page_left_before_it_shows_the_next() {
        setUpFrame()
        cfg.navigatePage(ScreenIds.rdm)
        var rdmPage = loaderOf(ScreenIds.rdm).item
        var standAlonePage = loaderOf(ScreenIds.standAlone).item
        var order = []
        rdmPage.visibleChanged.connect(function() { order.push("RDM " + rdmPage.visible) })
        standAlonePage.visibleChanged.connect(function() { order.push("stand-alone " + standAlonePage.visible) })
        cfg.navigatePage(ScreenIds.standAlone)
        compare(order, ["RDM false", "stand-alone true"])
        order.length = 0
        cfg.navigatePage(ScreenIds.rdm)
        compare(order, ["stand-alone false", "RDM true"])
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

    // A help link nothing opened (no web browser answered) shows its address instead
    // of doing nothing; one that opened shows nothing more.
    function test_help_link_nothing_opened_shows_the_address_data() {
        return [
            { tag: "opened", opened: true },
            { tag: "nothing opened", opened: false }
        ]
    }
    function test_help_link_nothing_opened_shows_the_address(data) {
        setUpFrame()
        StandInLog.setAnswer("utils.openUrl", data.opened)
        var dialog = area.errorDialog
        verify(!dialog.visible)
        cfg.menuClicked = true
        cfg.supportMenuVisible = true
        area.chooseMenuEntry(entryByLabel(area.helpMenuEntries, "Tovrek Tech Support"))
        compare(StandInLog.of("utils.openUrl"), [PR.const_URL_SUPPORT])
        compare(dialog.visible, !data.opened)
        if (!data.opened) {
            verify(dialog.messageText.indexOf(PR.const_URL_SUPPORT) >= 0, dialog.messageText)
            dialog.okButtonPressed()
            verify(!dialog.visible)
        }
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
    // The export of all GDTF files is offered on its page, with files, and not while one
    // runs: a second request is refused, and its refusal ended the running one's progress
    // without its outcome.
    function test_export_all_gdtf_entry_data() {
        return [
            { tag: "on the page, idle", page: ScreenIds.gdtf, files: 2, running: false, enabled: true },
            { tag: "on the page, an export running", page: ScreenIds.gdtf, files: 2, running: true, enabled: false },
            { tag: "no file", page: ScreenIds.gdtf, files: 0, running: false, enabled: false },
            { tag: "another page", page: ScreenIds.rdm, files: 2, running: false, enabled: false }
        ]
    }
    function test_export_all_gdtf_entry(data) {
        setUpFrame()
        cfg.navigatePage(data.page)
        cfg.totalGDTFFiles = data.files
        fx.controller.gdtfExportRunning = data.running
        compare(entryByLabel(area.ieMenuEntries, "Export All GDTF Files").enabled, data.enabled)
        // the end of the export offers it again
        fx.controller.gdtfExportRunning = false
        compare(entryByLabel(area.ieMenuEntries, "Export All GDTF Files").enabled,
                data.page === ScreenIds.gdtf && data.files > 0)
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
        tryVerify(function() { seen[bar.discoveryGreen ? "green" : "red"] = true; return seen.green && seen.red }, 20000)
        stubs.rdm.isDiscoveryStarted = false
        compare(bar.discoveryIdleCount, 0)
        tryVerify(function() { return !bar.discoveryTimerRunning }, 20000, "blinking stops after the idle ticks")
        verify(!bar.discoveryGreen, "the red picture stays")
        compare(bar.discoveryIdleCount, 0)
        stubs.rdm.isDiscoveryStarted = true
        verify(bar.discoveryTimerRunning, "a new discovery restarts it")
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
        // the two boxes stand one above the other, edge on edge
        var fwBox = findChild(popup, "fwSyncModeBox"), pfBox = findChild(popup, "pfSyncModeBox")
        fuzzyCompare(fwBox.mapToItem(popup, 0, 0).x, pfBox.mapToItem(popup, 0, 0).x, 0.5, "the boxes' left edges")
        fuzzyCompare(fwBox.width, pfBox.width, 0.5, "the boxes' widths")
        findChild(popup, "fwSyncModeBox").currentIndex = 1
        findChild(popup, "pfSyncModeBox").currentIndex = 1
        mouseClick(findChild(popup, "initialCloudSyncOk"))
        compare(SettingsBackend.store["firmwarefiles_SyncMode"], "Auto-Download Latest Only")
        compare(SettingsBackend.store["partsfinderfiles_SyncMode"], "Manual Download Only")
        compare(StandInLog.of("syncWithCloud"), ["startCloudSync"])
        compare(StandInLog.of("utils.closeInitialCloudSyncDialog"), ["startCloudSync"],
                "the window closes after the sync was started")
    }
}
