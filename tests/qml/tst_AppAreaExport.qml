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

// The snapshot export's windows, the software update window, the show-loading messages.
AppAreaCase {
    id: testCase
    name: "AppAreaExport"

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
        // its label, as the window names it
        compare(findChild(area.popupLoaderItem.item, "exportPrepareCancel").lbl_text, "Cancel")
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

    // A download address nothing opened is shown once the window has gone.
    function test_software_update_download_nothing_opened() {
        setUpFrame()
        StandInLog.setAnswer("utils.openUrl", false)
        fx.sync.displaySoftwareUpdateDialog("", "2.3.0", "https://example.invalid/get")
        var popup = area.popupLoaderItem.item
        mouseClick(findChild(popup, "softwareUpdateDownload"))
        compare(String(area.popupLoaderItem.source), "", "the window closes")
        var dialog = area.errorDialog
        verify(dialog.visible)
        verify(dialog.messageText.indexOf("https://example.invalid/get") >= 0, dialog.messageText)
        dialog.okButtonPressed()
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
