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

// The cloud sync as the frame shows it: footer, failures, the export's run.
AppAreaCase {
    id: testCase
    name: "AppAreaCloud"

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
        tryCompare(cfg, "lastSync", "01.01.2026", 20000)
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
        tryVerify(function() { return dialog.visible }, 20000)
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
        tryVerify(function() { return dialog.visible }, 20000)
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
            { label: "Side spot", uid: "0x545200000a05", subDevice: 0, reason: 4, nackReason: 0 },
            { label: "Far spot", uid: "0x545200000a06", subDevice: 0, reason: 5, nackReason: 0 },
            { label: "Near spot", uid: "0x545200000a07", subDevice: 0, reason: 6, nackReason: 0 }], true)
        tryVerify(function() { return dialog.visible }, 20000)
        compare(dialog.headingText, "Identify")
        var on = "Identify was not switched on for:\n"
                 + "Front wash (0x545200000a01): no answer\n"
                 + "0x545200000a03 sub-device 2: refused by the fixture, NACK reason 0x0006\n"
                 + "<b>Truss</b> (0x545200000a04): no connection to it\n"
                 + "Side spot (0x545200000a05): answered, but reads back the state it had\n"
                 + "Far spot (0x545200000a06): not sent: the fixture's link failed to send\n"
                 + "Near spot (0x545200000a07): not confirmed: the fixture's link failed to send"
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
        tryVerify(function() { return dialog.visible }, 20000)
        compare(dialog.messageText, off)
        dialog.okButtonPressed()
    }
    // Two fixtures answer to one UID: the user reads the hub's words; a second report
    // while the first is open is added to it; OK closes.
    function test_uid_conflict_is_shown() {
        setUpFrame()
        var dialog = area.errorDialog
        verify(!dialog.visible)
        var first = "Two fixtures answer to the same UID 0x545200000001: one on the USB cable, one on Art-Net node 10.0.0.1, universe 4."
        var second = "Two fixtures answer to the same UID 0x545200000002: one on Art-Net node 10.0.0.1, universe 1, one on the USB cable."
        fx.configure.uidConflict(first)
        tryVerify(function() { return dialog.visible }, 20000)
        compare(dialog.headingText, "Two fixtures with one UID")
        compare(dialog.messageText, first)
        fx.configure.uidConflict(second)
        compare(dialog.messageText, first + "\n\n" + second)
        dialog.okButtonPressed()
        verify(!dialog.visible)
    }
    // The cable search could not take in some fixtures: the user reads the hub's words
    // under their own heading; a second report while the first is open is added to it.
    function test_cable_search_trouble_is_shown() {
        setUpFrame()
        var dialog = area.errorDialog
        verify(!dialog.visible)
        var first = "These fixtures on the USB cable answer the search for fixtures, but the search cannot settle them: they do not keep quiet when told to, or their answer to it comes late or garbled:\n0x545200000010: shown in the table."
        var second = "The search for fixtures on the USB cable stopped at its limit before it had looked through every UID: fixtures on the cable may be missing from the table."
        fx.configure.cableSearchTrouble(first)
        tryVerify(function() { return dialog.visible }, 20000)
        compare(dialog.headingText, "Fixtures on the USB cable")
        compare(dialog.messageText, first)
        fx.configure.cableSearchTrouble(second)
        compare(dialog.messageText, first + "\n\n" + second)
        dialog.okButtonPressed()
        verify(!dialog.visible)
    }
    // An Art-Net node stopped answering, then answers again: the user reads the hub's
    // words under their own heading; the second report while the first is open is added.
    function test_art_net_node_silence_is_shown() {
        setUpFrame()
        var dialog = area.errorDialog
        verify(!dialog.visible)
        var first = "Art-Net node 2.0.0.21 (Truss left) does not answer. Its 2 fixtures stay in the table for about 53 s more, in case it is restarting; what is asked of them meanwhile gets no answer."
        var second = "Art-Net node 2.0.0.21 (Truss left) answers again; its fixtures are read again."
        fx.configure.artNetNodeSilence(first)
        tryVerify(function() { return dialog.visible }, 20000)
        compare(dialog.headingText, "Art-Net node not answering")
        compare(dialog.messageText, first)
        fx.configure.artNetNodeSilence(second)
        compare(dialog.messageText, first + "\n\n" + second)
        dialog.okButtonPressed()
        verify(!dialog.visible)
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
        tryVerify(function() { return dialog.visible }, 20000)
        compare(dialog.headingText, PR.const_CLOSE_HELD_HEADING)
        compare(dialog.messageText, PR.const_CLOSE_HELD_MESSAGE.arg(PR.const_CLOSE_HELD_FIRMWARE))
        verify(dialog.showOK && dialog.showCancel)
        compare(dialog.okText, PR.const_TITLE_CLOSE)
        dialog.cancelButtonPressed()
        verify(!dialog.visible)
        verify(main.visible)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 0)

        main.close()
        tryVerify(function() { return dialog.visible }, 20000)
        dialog.okButtonPressed()
        verify(!dialog.visible)
        verify(!main.visible)
        compare(StandInLog.count("RDM_ConfigureObj.forceKillApp"), 1)
    }
    // Once, shortly after start: the running version, then the check.
    function test_software_update_check_started_once() {
        setUpFrame()
        tryVerify(function() { return !area.softwareUpdateTimer.running }, 20000)
        compare(StandInLog.of("syncWithCloud"), ["updateVersionNumber " + PR.const_Version, "startSoftwareUpdateTimer"])
        compare(String(area.popupLoaderItem.source), "")
    }
    // A window without the cloud object leaves start-up going on.
    function test_software_update_check_without_the_cloud_object() {
        setUpFrame()
        cfg.ctxSyncWithCloud = null
        StandInLog.reset()
        area.softwareUpdateTimer.restart()
        tryVerify(function() { return !area.softwareUpdateTimer.running }, 20000)
        compare(StandInLog.of("syncWithCloud"), [])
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
        tryVerify(function() { return !area.completionTimer.running }, 20000)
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
        tryVerify(function() { return !area.completionTimer.running }, 20000)
        verify(cfg.isCloudSyncing, "the download is still running")
        verify(findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerSyncRow").visible)
        verify(findChild(loaderOf(ScreenIds.fixtureUpdate).item, "footerCancelButton").visible)

        fx.sync.syncStatus("Synchronization Complete", -1, -1)
        verify(!cfg.isCloudSyncing)
        tryCompare(cfg, "lastSync", "01.01.2026", 20000)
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
        tryVerify(function() { return !area.completionTimer.running }, 20000)
        compare(dialogsOpened(), 0)
    }
}
