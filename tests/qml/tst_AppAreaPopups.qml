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

// The cable's state and the frame's popups and dialogs.
AppAreaCase {
    id: testCase
    name: "AppAreaPopups"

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
    // Every popup the frame opens goes with Escape, the key a user reaches for first.
    function test_popups_close_with_escape() {
        setUpFrame(undefined, testCase.Window.contentItem)
        var files = [PR.const_POPUP_ABOUT, PR.const_POPUP_INSTRUCTIONS, PR.const_POPUP_PREFERENCES,
                     PR.const_POPUP_LOGGING, PR.const_POPUP_DMX_INFO, PR.const_POPUP_CABLE,
                     PR.const_POPUP_CONNECTION_SETTINGS]
        for (var i = 0; i < files.length; ++i) {
            area.openPopup(files[i])
            var loader = area.popupLoaderItem
            compare(loader.status, Loader.Ready, files[i])
            tryVerify(function() { return loader.item.opened === undefined || loader.item.opened }, 20000, files[i])
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return String(loader.source) === "" }, 20000, files[i] + " stays open after Escape")
        }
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
    // A window the frame opens on its own while the cable's firmware is being written
    // (the cloud's software update notice) waits until the update has ended and the
    // user has read its outcome: replaced, the cable window would go mid-write, with
    // the footer's progress bar and the hold on the cable's presence poll left on for
    // good and the outcome never shown.
    function test_cable_update_is_not_replaced_data() {
        return [
            { tag: "update completed", failed: false },
            { tag: "update failed", failed: true }
        ]
    }
    function test_cable_update_is_not_replaced(data) {
        setUpFrame()
        cfg.mccAvailable()
        var popup = area.popupLoaderItem.item
        tryCompare(popup, "opened", true)
        fx.controller.dfuStatus(10)
        popup.startUpdate()
        verify(popup.updating)
        fx.sync.displaySoftwareUpdateDialog("", "2.3.0", "https://example.invalid/get")
        compare(area.popupLoaderItem.file, PR.const_POPUP_CABLE)
        compare(area.popupLoaderItem.item, popup)
        verify(cfg.mcc_ProgressVisible)
        if (data.failed)
            fx.dfu.dfuError("Erase failed")
        else
            fx.dfu.updateCompleted()
        verify(!popup.updating)
        verify(!cfg.mcc_ProgressVisible)
        compare(StandInLog.of("Controller"), ["holdDFUThread true", "holdDFUThread false"])
        // the outcome is read first
        compare(area.popupLoaderItem.item, popup)
        compare(findChild(popup.contentItem, "resultText").text, data.failed ? "Erase failed" : popup.completedText)
        findChild(popup.contentItem, "closeButton").clicked()
        tryCompare(area.popupLoaderItem, "file", PR.const_POPUP_SOFTWARE_UPDATE)
        compare(area.popupLoaderItem.status, Loader.Ready)
        verify(area.popupLoaderItem.item.opened || area.popupLoaderItem.item.visible)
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

    // ---------------------------------------------------------------- log level
    // The list starts at the logger's level; OK hands the chosen entry to the logger.
    function test_log_level_chosen() {
        setUpFrame()
        area.openPopup(PR.const_POPUP_LOGGING, { folderDialogFunction: area.showFolderDialog })
        tryVerify(function() { return area.popupLoaderItem.status === Loader.Ready }, 60000)
        var box = findChild(area.popupLoaderItem.item, "logLevelBox")
        verify(box !== null)
        compare(box.currentIndex, fx.logger.currentIndex)
        box.currentIndex = 2
        area.popupLoaderItem.item.applyLevel()
        compare(fx.logger.currentIndex, 2)
    }

    // ---------------------------------------------------------------- log export
    // A failed export says why under the failure text; a cancelled folder choice
    // has no reason to name.
    function test_log_export_outcome_data() {
        return [
            { tag: "failed, with its reason", outcome: "failed", reason: "The log folder is missing: /data/RQLogger/Logs",
              status: PR.const_LOG_EXPORT_FAILED },
            { tag: "folder choice cancelled", outcome: "cancelled", reason: "", status: PR.const_LOG_EXPORT_FAILED },
            { tag: "succeeded", outcome: "succeeded", reason: "", status: PR.const_LOG_EXPORT_SUCCESS }
        ]
    }
    function test_log_export_outcome(data) {
        setUpFrame()
        area.openPopup(PR.const_POPUP_LOGGING, { folderDialogFunction: area.showFolderDialog })
        tryVerify(function() { return area.popupLoaderItem.status === Loader.Ready }, 60000)
        var popup = area.popupLoaderItem.item
        StandInLog.setAnswer("TovrekLogger.exportFailureReason", data.reason)
        if (data.outcome === "failed")
            fx.logger.exportLogFailed()
        else if (data.outcome === "cancelled")
            area.folderDialogRejected(PR.const_DLG_EXPORT_LOGS)
        else
            fx.logger.exportLogSuccess()
        compare(findChild(popup, "logStatus").text, data.status)
        var reason = findChild(popup, "logFailureReason")
        verify(reason !== null, "the popup has a place for the reason")
        compare(reason.visible, data.reason !== "")
        compare(reason.text, data.reason)
    }
}
