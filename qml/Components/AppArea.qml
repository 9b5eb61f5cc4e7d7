import QtQuick
import QtQuick.Dialogs
import Qt.labs.platform as Platform
import Quarvo.screenid 1.0
import Main.PageNames 1.0
import FileSource 1.0
import "../../other/QuarvoConst.js" as PR
import "FileUrl.js" as FileUrl
import "../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The page area: builds the ten pages one after another behind the splash,
// navigates between them, owns the drop-down menus, the popup loaders, the file
// and folder dialogs and the shortcuts, and turns the application objects'
// signals into frame state.
Item {
    id: appArea
    property var globalConfig: null
    readonly property var cfg: globalConfig

    // waits of the frame (tests shorten them)
    property int pageStartDelay: 1
    property int softwareUpdateDelay: 2000
    property int syncCompleteTickInterval: 1000

    readonly property var controller: cfg ? cfg.ctxController : null
    readonly property var cloudSync: cfg ? cfg.ctxSyncWithCloud : null
    readonly property var rdmController: cfg ? cfg.ctxRdmController : null
    readonly property var selectTable: (cfg && cfg.ctxRdmConfigure) ? cfg.ctxRdmConfigure.selectTableModel : null
    readonly property var templateTable: (cfg && cfg.ctxRdmConfigure) ? cfg.ctxRdmConfigure.templateTableModel : null
    readonly property var loadShowTable: (cfg && cfg.ctxRdmConfigure) ? cfg.ctxRdmConfigure.loadShowTableModel : null

    // The pages in building order; `percent` is shown when the next one starts.
    readonly property var pageTable: [
        { screenId: ScreenIds.fixtureUpdate, file: PR.const_PAGE_FIRMWARE, report: PageNames.FIRMWARE, percent: 10 },
        { screenId: ScreenIds.rdm, file: PR.const_PAGE_RDM, report: PageNames.RDM, percent: 20 },
        { screenId: ScreenIds.rdmSettingsTemplate, file: PR.const_PAGE_FIXTURE_CONFIG, report: PageNames.SETTINGS_TEMPLATE, percent: 30 },
        { screenId: ScreenIds.standAlone, file: PR.const_PAGE_STANDALONE, report: PageNames.STAND_ALONE, percent: 40 },
        { screenId: ScreenIds.gdtf, file: PR.const_PAGE_GDTF, report: PageNames.GDTF, percent: 50 },
        { screenId: ScreenIds.partsFinder, file: PR.const_PAGE_PARTSFINDER, report: PageNames.PARTS_FINDER, percent: 60 },
        { screenId: ScreenIds.password, file: PR.const_PAGE_LOGIN, report: PageNames.PASSWORD, percent: 70 },
        { screenId: ScreenIds.fileManagement, file: PR.const_PAGE_FW_ADMIN, report: PageNames.ADMIN, percent: 80 },
        { screenId: ScreenIds.tovrekFixture, file: PR.const_PAGE_TF_ADMIN, report: PageNames.ADMIN_TFM, percent: 90 },
        { screenId: ScreenIds.adminPartsFinder, file: PR.const_PAGE_PF_ADMIN, report: PageNames.ADMIN_PARTS_FINDER, percent: 100 }
    ]
    property bool pagesBuilt: false
    property int popupZ: 10
    readonly property alias popupLoaderItem: popupLoader
    readonly property alias subPopupLoaderItem: subPopupLoader
    readonly property alias fileDialog: fileDialog
    readonly property alias folderDialog: folderDialog
    readonly property alias errorDialog: errorDialog
    readonly property alias closeHeldDialog: closeHeldDialog
    readonly property alias completionTimer: completionTimer
    readonly property alias softwareUpdateTimer: softwareUpdateTimer
    readonly property url documentsFolder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.DocumentsLocation)
    // the connection settings popup told the RDM page controller it is open
    property bool connectionPopupReported: false

    // ------------------------------------------------------------ helpers
    function qmlUrl(relativePath) { return Qt.resolvedUrl("../" + relativePath) }
    function rowOfScreen(screenId) {
        for (var i = 0; i < pageTable.length; ++i)
            if (pageTable[i].screenId === screenId)
                return i
        return -1
    }
    function loaderAt(row) { return pageLoaders.itemAt(row) }
    function pageLoaderOf(screenId) { return loaderAt(rowOfScreen(screenId)) }
    function isPageVisible(screenId) { var l = pageLoaderOf(screenId); return l !== null && l.visible }
    function pointInOpenMenu(item, x, y) {
        var menus = [ieMenu, settingsMenu, toolsMenu, helpMenu]
        for (var i = 0; i < menus.length; ++i) {
            if (!menus[i].visible)
                continue
            var p = item.mapToItem(menus[i], x, y)
            if (menus[i].contains(Qt.point(p.x, p.y)))
                return true
        }
        return false
    }
    function setSplash(percent) { if (cfg && cfg.ctxUtils) cfg.ctxUtils.setSplashProgress(percent) }
    // A local path from a file URL: "file:///C:/x" gives "C:/x", "file:///home/x" gives "/home/x".
    function urlToLocalPath(url) { return FileUrl.toLocalPath(url) }

    // ------------------------------------------------------------ building the pages
    function startPage(row, asynchronous) {
        var l = loaderAt(row)
        if (!l || l.started)
            return
        l.started = true
        l.asynchronous = asynchronous
        l.active = true
        l.setSource(qmlUrl(pageTable[row].file), { globalConfig: cfg })
    }
    function pageFinished(row) {
        var l = loaderAt(row)
        l.asynchronous = false
        cfg.loadedSts = pageTable[row].screenId
        if (pagesBuilt)
            return
        if (row === pageTable.length - 1)
            finishBuilding()
        else
            buildTimer.restart()
    }
    function buildNext() {
        var row = rowOfScreen(cfg.loadedSts)
        if (row < 0 || row >= pageTable.length - 1)
            return
        setSplash(pageTable[row].percent)
        startPage(row + 1, true)
    }
    function finishBuilding() {
        pagesBuilt = true
        setSplash(100)
        if (cfg && cfg.ctxSplash)
            cfg.ctxSplash.close()
    }

    // ------------------------------------------------------------ navigation
    function hideAllPages() {
        for (var i = 0; i < pageTable.length; ++i) {
            var l = loaderAt(i)
            if (l)
                l.visible = false
        }
    }
    function reportPage(row) {
        if (rdmController)
            rdmController.updateCurrentPage(pageTable[row].report)
    }
    function ensureLoaded(row) {
        var l = loaderAt(row)
        if (!l.started)
            startPage(row, false)
    }
    function navigatePage(screenId) {
        if (!cfg)
            return
        cfg.menuClicked = false
        if ((screenId === cfg.currentPage && cfg.currentPage !== ScreenIds.password) || cfg.isFwUploading)
            return
        if (cfg.currentPage === ScreenIds.standAlone && cfg.standAloneCreateEditWindowVisible) {
            cfg.mLastRequestPage = screenId
            openPopup(PR.const_POPUP_STANDALONE_SWITCH)
            return
        }
        var row = rowOfScreen(screenId)
        if (row < 0)
            return
        if (screenId === ScreenIds.password) {
            ensureLoaded(row)
            var login = loaderAt(row)
            login.z = 2
            login.visible = true
            reportPage(row)
            return
        }
        if (cfg.dmxInfoVisible)
            closePopup()
        cfg.currentPage = screenId
        ensureLoaded(row)
        hideAllPages()
        loaderAt(row).visible = true
        reportPage(row)
    }
    function closePasswordPage() {
        var l = pageLoaderOf(ScreenIds.password)
        if (!l)
            return
        l.visible = false
        l.source = ""
        l.active = false
        l.started = false
    }

    // ------------------------------------------------------------ popups
    function openPopupIn(loader, file, extra) {
        var props = { globalConfig: cfg }
        if (extra)
            for (var k in extra)
                props[k] = extra[k]
        loader.file = file
        loader.setSource(qmlUrl(file), props)
    }
    // The cable's own firmware being written must not be left half-way: its window
    // stays until the write has ended and the user has read the outcome. Windows the
    // frame opens on its own meanwhile (a software update notice from the cloud) wait
    // for it to close, in the order they came.
    property var waitingPopups: []
    // an update was started in the cable's window now open
    property bool cableUpdateStarted: false
    function popupMustStay() { return popupLoader.file === PR.const_POPUP_CABLE && cableUpdateStarted }
    function openPopup(file, extra) {
        if (popupMustStay()) {
            Log.info("Popup waits for the cable firmware update:", file)
            waitingPopups = waitingPopups.concat([{ file: file, extra: extra }])
            return
        }
        reportConnectionPopupClosed()
        cableUpdateStarted = false
        cfg.dmxInfoVisible = false
        openPopupIn(popupLoader, file, extra)
    }
    function openSubPopup(file, extra) { openPopupIn(subPopupLoader, file, extra) }
    // Popups built on the Controls' Popup type open only when asked; the frame
    // opens them once loaded, and their closing empties the loader (see onClosed).
    function showLoadedPopup(popup) {
        if (popup && typeof popup.open === "function" && !popup.visible) // kept: Controls popups open here, plain items show when loaded
            popup.open()
    }
    function closePopup() {
        reportConnectionPopupClosed()
        cableUpdateStarted = false
        popupLoader.file = ""
        popupLoader.source = ""
        cfg.dmxInfoVisible = false
        if (waitingPopups.length > 0) {
            var next = waitingPopups[0]
            waitingPopups = waitingPopups.slice(1)
            openPopup(next.file, next.extra)
        }
    }
    function closeSubPopup() {
        subPopupLoader.file = ""
        subPopupLoader.source = ""
        cfg.m_cloudSynchingForExport = false
        if (cfg.isCloudSyncing && cloudSync)
            cloudSync.stopSync()
    }
    // A connection settings popup that goes away without saying so must not leave
    // RDM running for it.
    function reportConnectionPopupClosed() {
        if (connectionPopupReported && rdmController)
            rdmController.updateCurrentPopup(PopupName.NONE)
        connectionPopupReported = false
    }
    function popupDmxInfoOpen(head, description, text) {
        openPopup(PR.const_POPUP_DMX_INFO, { headText: head, descriptionText: description, infoText: text })
        cfg.dmxInfoVisible = popupLoader.status !== Loader.Error
    }
    function popupDmxInfoUpdate(head, description, text) {
        if (!cfg.dmxInfoVisible || !popupLoader.item)
            return
        popupLoader.item.headText = head
        popupLoader.item.descriptionText = description
        popupLoader.item.infoText = text
    }

    // ------------------------------------------------------------ dialogs
    function showFileDialog(title, nameFilter, fileMode) {
        fileDialog.title = title
        fileDialog.nameFilters = [nameFilter]
        fileDialog.fileMode = fileMode
        fileDialog.currentFolder = documentsFolder
        fileDialog.open()
    }
    function showFolderDialog(title, startFolder) {
        folderDialog.title = title
        folderDialog.currentFolder = (startFolder && String(startFolder) !== "") ? startFolder : documentsFolder
        folderDialog.open()
    }
    function openSnapshotSaveDialog() {
        Log.info("Snapshot export: choosing the file")
        showFileDialog(PR.const_DLG_EXPORT_SNAPSHOT, PR.const_FILTER_SNAPSHOT, FileDialog.SaveFile)
    }
    // The file dialog serves several uses; its title tells them apart.
    function fileDialogAccepted(title, fileUrl) {
        var url = String(fileUrl)
        if (title === PR.const_DLG_IMPORT_FIRMWARE && controller)
            controller.importFile(url)
        else if (title === PR.const_DLG_EXPORT_SNAPSHOT && controller)
            controller.exportAll(url)
        else if (title === PR.const_DLG_IMPORT_SNAPSHOT && controller)
            controller.importAll(url)
        else if (title === PR.const_DLG_IMPORT_PF && cfg.ctxPfController)
            cfg.ctxPfController.importFile(url)
    }
    function folderDialogAccepted(title, folderUrl) {
        if (title === PR.const_DLG_EXPORT_GDTF && controller)
            controller.exportGDTFAll(String(folderUrl))
        else if (title === PR.const_DLG_EXPORT_LOGS && cfg.ctxLogger)
            cfg.ctxLogger.exportLogs(urlToLocalPath(folderUrl))
    }
    function folderDialogRejected(title) {
        if (title === PR.const_DLG_EXPORT_LOGS && cfg.ctxLogger)
            cfg.ctxLogger.exportLogFailed()
    }

    // ------------------------------------------------------------ menu actions
    function exportAllGdtf() {
        var start = controller ? controller.getDefaultPath() : ""
        showFolderDialog(PR.const_DLG_EXPORT_GDTF, start && start !== "" ? start : documentsFolder)
    }
    function exportSnapshot() {
        var s = cloudSync
        if (!s)
            return
        Log.info("hasFwSynced", s.hasFwSynced, "hasPfSynced", s.hasPfSynced,
                 "hasFixSynced", s.hasFixSynced, "hasGDTFSynced", s.hasGDTFSynced)
        if (!s.hasFwSynced || !s.hasPfSynced) {
            openPopup(PR.const_POPUP_EXPORT_CLOUD_SYNC)
        } else if (!s.hasFixSynced || !s.hasGDTFSynced) {
            cfg.m_cloudSynchingForExport = true
            s.forceNewSync()
        } else {
            openSnapshotSaveDialog()
        }
    }
    // A link nothing opened (no web browser answered, an address refused) shows its
    // address, so that the user can open it elsewhere instead of a click doing nothing.
    function openUrl(url) {
        if (cfg.ctxUtils && !cfg.ctxUtils.openUrl(url))
            linkNotOpened(url)
    }
    function linkNotOpened(url) {
        errorDialog.dialogBoxContentChange("linkNotOpened", PR.const_LINK_NOT_OPENED_HEADING,
                                           PR.const_LINK_NOT_OPENED.arg(url), true)
        errorDialog.show()
    }
    function cableFirmwareRequested() {
        var p = cfg.currentPage
        if (p === ScreenIds.rdm || p === ScreenIds.rdmSettingsTemplate || p === ScreenIds.standAlone)
            navigatePage(ScreenIds.fixtureUpdate)
        if (cfg.currentPage !== ScreenIds.standAlone && !cfg.standAloneCreateEditWindowVisible)
            openPopup(PR.const_POPUP_CABLE)
        else
            cfg.mLastCCPopupRequested = true
    }
    function chooseMenuEntry(entry) {
        if (!entry.keepOpen)
            cfg.menuClicked = false
        entry.action()
    }

    readonly property bool onFw: cfg !== null && cfg.currentPage === ScreenIds.fixtureUpdate
    readonly property bool onRdm: cfg !== null && cfg.currentPage === ScreenIds.rdm
    readonly property bool onFixtureConfig: cfg !== null && cfg.currentPage === ScreenIds.rdmSettingsTemplate
    readonly property bool onStandAlone: cfg !== null && cfg.currentPage === ScreenIds.standAlone
    readonly property bool onGdtf: cfg !== null && cfg.currentPage === ScreenIds.gdtf
    readonly property bool onPartsFinder: cfg !== null && cfg.currentPage === ScreenIds.partsFinder
    readonly property bool cloudIdle: cfg !== null && !cfg.isCloudSyncing && !cfg.isSnapShotSyncing
    readonly property bool snapshotIdle: cfg !== null && !cfg.isSnapShotSyncing

    readonly property var ieMenuEntries: cfg === null ? [] : [
        { label: PR.const_IMPORT_FIRMWARE, pic: PR.const_IMG_ITEM_IMPORT, enabled: onFw && !!controller,
          action: function() { showFileDialog(PR.const_DLG_IMPORT_FIRMWARE, PR.const_FILTER_FIRMWARE, FileDialog.OpenFile) } },
        { label: PR.const_EXPORT_FIRMWARE, pic: PR.const_IMG_ITEM_EXPORT,
          enabled: onFw && cfg.totalFwFiles > 0 && (cfg.fwFileSource === Enums.DOWNLOADED || cfg.fwFileSource === Enums.LOCAL)
                   && !!controller,
          action: function() { cfg.exportFw() } },
        { label: PR.const_DELETE_FIRMWARE, pic: PR.const_IMG_ITEM_DELETE,
          enabled: onFw && cfg.totalFwFiles > 0 && !!controller,
          action: function() { cfg.deleteFw() } },
        { label: PR.const_EXPORT_RDM_PATCH, pic: PR.const_IMG_ITEM_EXPORT, separatorBefore: true,
          enabled: onRdm && cfg.ctxRdmParameterVM !== null && cfg.ctxRdmParameterVM.discoveredFixtureCount > 0
                   && !!cfg.ctxRdmParameterVM.parametersTableModel,
          action: function() { cfg.exportRDMList() } },
        { label: PR.const_IMPORT_FIXTURE_CONFIG, pic: PR.const_IMG_ITEM_IMPORT, separatorBefore: true, enabled: onFixtureConfig,
          action: function() { cfg.importTemplate() } },
        { label: PR.const_EXPORT_FIXTURE_CONFIG, pic: PR.const_IMG_ITEM_EXPORT,
          enabled: onFixtureConfig && templateTable !== null && templateTable.selectionCount > 0,
          action: function() { cfg.exportTemplate() } },
        { label: PR.const_IMPORT_SHOW, pic: PR.const_IMG_ITEM_IMPORT, separatorBefore: true, enabled: onStandAlone,
          action: function() { cfg.importShow() } },
        { label: PR.const_EXPORT_SHOW, pic: PR.const_IMG_ITEM_EXPORT,
          enabled: onStandAlone && selectTable !== null && selectTable.selectionShowCount > 0,
          action: function() { cfg.exportShow() } },
        { label: PR.const_EXPORT_ONE_GDTF, pic: PR.const_IMG_ITEM_EXPORT, separatorBefore: true,
          enabled: onGdtf && cfg.totalGDTFFiles > 0, action: function() { cfg.exportOneGDTF() } },
        // not while one runs: a second would be refused, and its refusal would end the
        // running export's progress without its own outcome
        { label: PR.const_EXPORT_ALL_GDTF, pic: PR.const_IMG_ITEM_EXPORT,
          enabled: onGdtf && cfg.totalGDTFFiles > 0 && !!controller && !controller.gdtfExportRunning,
          action: function() { exportAllGdtf() } },
        { label: PR.const_IMPORT_PF, pic: PR.const_IMG_ITEM_IMPORT, separatorBefore: true,
          enabled: onPartsFinder && !!cfg.ctxPfController,
          action: function() { showFileDialog(PR.const_DLG_IMPORT_PF, PR.const_FILTER_PF, FileDialog.OpenFile) } },
        { label: PR.const_EXPORT_PF, pic: PR.const_IMG_ITEM_EXPORT,
          enabled: onPartsFinder && cfg.totalPfFiles > 0 && (cfg.pfFileSource === Enums.DOWNLOADED || cfg.pfFileSource === Enums.LOCAL),
          action: function() { cfg.exportPfComponent() } },
        { label: PR.const_DELETE_PF, pic: PR.const_IMG_ITEM_DELETE, enabled: onPartsFinder && cfg.totalPfFiles > 0,
          action: function() { cfg.deletePf() } },
        { label: PR.const_FORCE_SYNC_NEW, pic: PR.const_IMG_ITEM_SYNC, separatorBefore: true,
          enabled: cloudIdle && !!cloudSync,
          action: function() { cloudSync.forceNewSync() } },
        { label: PR.const_FORCE_SYNC_ALL, pic: PR.const_IMG_ITEM_SYNC, enabled: cloudIdle && !!cloudSync,
          action: function() { cloudSync.forceSync() } },
        { label: PR.const_IMPORT_SNAPSHOT, pic: PR.const_IMG_ITEM_IMPORT,
          enabled: snapshotIdle && !!controller,
          action: function() { showFileDialog(PR.const_DLG_IMPORT_SNAPSHOT, PR.const_FILTER_SNAPSHOT, FileDialog.OpenFile) } },
        // the export may first have to fetch missing lists, and ends in "Controller".exportAll
        { label: PR.const_EXPORT_SNAPSHOT, pic: PR.const_IMG_ITEM_EXPORT,
          enabled: snapshotIdle && cfg.totalCloudFiles > 0 && !!controller
                   && !!cloudSync,
          action: function() { exportSnapshot() } }
    ]
    readonly property var settingsMenuEntries: [
        { label: PR.const_CONFIGURE_CONNECTION, pic: PR.const_IMG_MENU_SETTINGS, enabled: true,
          action: function() { openPopup(PR.const_POPUP_CONNECTION_SETTINGS) } },
        { label: PR.const_PREFERENCES, pic: PR.const_IMG_MENU_SETTINGS, enabled: true, separatorBefore: true,
          action: function() { openPopup(PR.const_POPUP_PREFERENCES) } }
    ]
    readonly property var toolsMenuEntries: [
        { label: PR.const_UPDATE_CABLE_FIRMWARE, pic: PR.const_IMG_MENU_TOOLS, enabled: true,
          action: function() { cfg.mccAvailable() } }
    ]
    readonly property var helpMenuEntries: [
        { label: PR.const_TECH_SUPPORT, pic: PR.const_IMG_ITEM_LINK, enabled: true, keepOpen: true,
          action: function() { openUrl(PR.const_URL_SUPPORT) } },
        { label: PR.const_TRAINING, pic: PR.const_IMG_ITEM_LINK, enabled: true, keepOpen: true,
          action: function() { openUrl(PR.const_URL_TRAINING) } },
        { label: PR.const_HELP_CENTRE, pic: PR.const_IMG_ITEM_LINK, enabled: true, keepOpen: true,
          action: function() { openUrl(PR.const_URL_HELP_CENTRE) } },
        { label: PR.const_LOGGING, pic: PR.const_IMG_MENU_SETTINGS, enabled: true,
          shown: cfg !== null && cfg.ctxLogger !== null && cfg.ctxLogger.logEnabled === true,
          action: function() { openPopup(PR.const_POPUP_LOGGING, { folderDialogFunction: showFolderDialog }) } },
        { label: PR.const_INSTRUCTIONS, pic: PR.const_IMG_MENU_HELP, enabled: true,
          action: function() { openPopup(PR.const_POPUP_INSTRUCTIONS) } },
        { label: PR.const_ABOUT, pic: PR.const_IMG_MENU_HELP, enabled: true, separatorBefore: true,
          action: function() { openPopup(PR.const_POPUP_ABOUT) } }
    ]

    // ------------------------------------------------------------ shortcuts
    function adminShortcut() {
        ensureLoaded(rowOfScreen(ScreenIds.password))
        cfg.closePasswordPage()
        var authenticated = controller !== null && controller.authenticate === true
        Log.info("Activated ", authenticated)
        cfg.checkAdmin = authenticated
        if (authenticated) {
            navigatePage(ScreenIds.fileManagement)
            return
        }
        if (controller && controller.searchObj && controller.searchObj.isSearchActive())
            cfg.resetFirmwareSearchIfActive()
        navigatePage(ScreenIds.password)
    }
    function themeShortcut() {
        var next = cfg.getThemeIndex(cfg.themeColor) === 0 ? 1 : 0
        var theme = cfg.themeList[next]
        if (theme !== cfg.themeColor) {
            cfg.themeColor = theme
            cfg.storeValue(PR.const_KEY_THEME_MODE, theme)
        }
    }
    Shortcut { objectName: "adminShortcut"; sequence: PR.const_SHORTCUT_ADMIN; context: Qt.ApplicationShortcut; onActivated: appArea.adminShortcut() }
    Shortcut { objectName: "themeShortcut"; sequence: PR.const_SHORTCUT_THEME; context: Qt.ApplicationShortcut; onActivated: appArea.themeShortcut() }

    // ------------------------------------------------------------ signal handlers
    function restartCompletionTimer() {
        cfg.exportRemainingSeconds = cfg.syncCompleteShowSeconds
        completionTimer.restart()
    }
    function completionTick() {
        cfg.exportRemainingSeconds -= 1
        if (cfg.exportRemainingSeconds > 0)
            return
        endCompletionCountdown()
        if (cfg.m_cloudSynchingForExport)
            startExportAfterSync()
    }
    function endCompletionCountdown() {
        cfg.lastSync = cfg.storedText(PR.const_KEY_LAST_CLOUD_SYNC)
        cfg.isCloudSyncing = false
        cfg.isCloudSyncMsgWithoutPg = false
        completionTimer.stop()
    }
    // The export the run was started for: its file dialog opens once, the sync
    // windows go.
    function startExportAfterSync() {
        cfg.m_cloudSynchingForExport = false
        subPopupLoader.file = ""
        subPopupLoader.source = ""
        closePopup()
        openSnapshotSaveDialog()
    }
    // The sync window's export button: the countdown ends here, so the dialog does
    // not open a second time when it would have reached 0.
    function exportFromSyncWindow() {
        if (completionTimer.running)
            endCompletionCountdown()
        startExportAfterSync()
    }
    function resetSyncProgress() {
        cfg.m_syncFilesCount = 0
        cfg.m_syncFilesTotal = 10
        cfg.m_syncFileType = ""
        cfg.m_syncFileValue = ""
    }
    function onCloudSyncStatus(message, count, total) {
        cfg.isCloudSyncError = false
        if (message === PR.const_SYNC_COMPLETE)
            restartCompletionTimer()
        if (count === -1 && total === -1) {
            // A run starting (a sync asked for during the last run follows it): the last
            // run's completion no longer stands, and an export waits for this run's end.
            if (message !== PR.const_SYNC_COMPLETE && completionTimer.running)
                completionTimer.stop()
            resetSyncProgress()
            cfg.lastSync = message
            cfg.isCloudSyncing = false
            cfg.isCloudSyncMsgWithoutPg = message !== PR.const_SYNC_COMPLETE
            return
        }
        // A run under way: the last run's completion message no longer stands, and
        // the end of its countdown must not end this run on screen.
        if (completionTimer.running)
            completionTimer.stop()
        cfg.m_syncFilesCount = count
        cfg.m_syncFilesTotal = total
        cfg.m_syncFileType = message + PR.const_CLOUD_SYNCING_SUFFIX
        cfg.m_syncFileValue = count + "/" + total + " - " + cfg.m_syncFilesSize
        cfg.isCloudSyncMsgWithoutPg = false
        // A count is never the end of a run: a library whose count reached its total
        // is followed by the next list, and only the run's final message (or its
        // error) says how the run ended.
        cfg.isCloudSyncing = true
        if (cfg.m_cloudSynchingForExport && subPopupLoader.file !== PR.const_POPUP_CLOUD_SYNC)
            openSubPopup(PR.const_POPUP_CLOUD_SYNC)
    }
    function onCloudSyncError(text) {
        cfg.storeValue(PR.const_KEY_LAST_CLOUD_SYNC, text)
        resetSyncProgress()
        cfg.lastSync = text
        cfg.isCloudSyncing = false
        cfg.isCloudSyncMsgWithoutPg = false
        cfg.isCloudSyncError = true
        // A run for an export that fails ends that export: the sync window shows the
        // error, and no later run opens the export's dialog by itself.
        if (cfg.m_cloudSynchingForExport) {
            cfg.m_cloudSynchingForExport = false
            if (subPopupLoader.file !== PR.const_POPUP_CLOUD_SYNC)
                openSubPopup(PR.const_POPUP_CLOUD_SYNC)
        }
    }
    // A package the user asked for that the cloud worker did not fetch: the user reads
    // why. A run under way, and an export waiting for it, go on; the last sync stays.
    function onDownloadRefused(text) {
        Log.warn("Download refused:", text)
        errorDialog.dialogBoxContentChange("Failure", PR.const_CLOUD_SYNC_ERROR_HEADING, text, true)
        errorDialog.show()
    }
    // A failure the controller or the selection table reports (a snapshot export or
    // import, the GDTF export): the running work is over and the user reads why.
    function onWorkFailed(text) {
        cfg.isSnapShotSyncing = false
        Log.warn("Failure shown:", text)
        errorDialog.dialogBoxContentChange("Failure", PR.const_CLOUD_SYNC_ERROR_HEADING, text, true)
        errorDialog.show()
    }
    // An identify switch that some fixtures did not take (any page switches identify):
    // the user reads which fixtures, and why. A report that comes while the last one is
    // still open is added to it (a switch-on nobody took is followed by its switch-off).
    function identifyMissText(miss) {
        var name = miss.label !== "" ? miss.label + " (" + miss.uid + ")" : miss.uid
        if (miss.subDevice > 0)
            name += " " + PR.const_IDENTIFY_SUB_DEVICE + " " + miss.subDevice
        var reason = PR.const_IDENTIFY_REASONS[miss.reason]
        if (miss.reason === 0)
            reason += " 0x" + ("000" + Number(miss.nackReason).toString(16)).slice(-4)
        return name + ": " + (reason === undefined ? "" : reason)
    }
    function onIdentifyNotTaken(on, targets, missed) {
        var lines = [on ? PR.const_IDENTIFY_NOT_ON : PR.const_IDENTIFY_NOT_OFF]
        for (var i = 0; i < missed.length; ++i)
            lines.push(identifyMissText(missed[i]))
        var text = lines.join("\n")
        if (errorDialog.visible && errorDialog.nickname === "identify")
            text = errorDialog.messageText + "\n\n" + text
        Log.warn("Identify not taken:", text)
        errorDialog.dialogBoxContentChange("identify", PR.const_IDENTIFY_HEADING, text, true)
        errorDialog.show()
    }
    // Two fixtures answer to one UID, one on each link: the user reads which one the
    // table shows and which one nothing reaches. A report that comes while the last one
    // is still open is added to it.
    function onUidConflict(text) {
        if (errorDialog.visible && errorDialog.nickname === "uidConflict")
            text = errorDialog.messageText + "\n\n" + text
        Log.warn("UID conflict:", text)
        errorDialog.dialogBoxContentChange("uidConflict", PR.const_UID_CONFLICT_HEADING, text, true)
        errorDialog.show()
    }
    // The cable search could not take in every fixture that answers it: the user reads
    // which fixtures and what to do. A report that comes while the last one is still
    // open is added to it.
    function onCableSearchTrouble(text) {
        if (errorDialog.visible && errorDialog.nickname === "cableSearch")
            text = errorDialog.messageText + "\n\n" + text
        Log.warn("Cable search:", text)
        errorDialog.dialogBoxContentChange("cableSearch", PR.const_CABLE_SEARCH_HEADING, text, true)
        errorDialog.show()
    }
    // An Art-Net node stopped answering (its fixtures are kept while it may be
    // restarting), answers again, or stayed silent and its fixtures left the table. A
    // report that comes while the last one is still open is added to it.
    function onArtNetNodeSilence(text) {
        if (errorDialog.visible && errorDialog.nickname === "nodeSilence")
            text = errorDialog.messageText + "\n\n" + text
        Log.warn("Art-Net node:", text)
        errorDialog.dialogBoxContentChange("nodeSilence", PR.const_NODE_SILENT_HEADING, text, true)
        errorDialog.show()
    }
    function onSnapshotStatus(type, count, total) {
        cfg.m_syncFileType = type
        cfg.m_syncFilesCount = count
        cfg.m_syncFilesTotal = total
        cfg.m_syncFileValue = count + "/" + total
        cfg.isSnapShotSyncing = count !== total
    }
    function onDeviceStatus(status) {
        var settings = cfg.ctxSettings
        if (status === 1) {
            if (settings)
                settings.set_USBSTS(true)
        } else if (status === 0) {
            if (settings)
                settings.set_USBSTS(false)
            var dfu = cfg.ctxDfuModel
            if (!dfu)
                return
            dfu.getFWVersion()
            // compare the raw numbers (110 > 105); the "/100" texts are display only
            var latest = parseInt(dfu.getLatestVersion(), 10)
            var current = parseInt(dfu.dfuVersion, 10)
            cfg.latestUsbVersion = isNaN(latest) ? "" : (latest / 100).toFixed(2)
            cfg.usbVersion = isNaN(current) ? "" : (current / 100).toFixed(2)
            cfg.isLatestDFUAvailable = !isNaN(latest) && !isNaN(current) && latest > current
        }
    }
    function onDfuStatus(status) {
        if (!cfg.ctxSettings)
            return
        if (status === 10)
            cfg.ctxSettings.set_DFUSTS(true)
        else if (status === 9)
            cfg.ctxSettings.set_DFUSTS(false)
    }
    function onLoadShowMessage(command, message, appliedRow, fixtureRow, columnText) {
        var column = ""
        var text = ""
        if (command === PR.const_CMD_RESEND) {
            column = columnText
            text = PR.const_RESEND_MSG_PREFIX + columnText + PR.const_RESEND_MSG_SUFFIX
        } else if (command === PR.const_CMD_LIMIT_REACHED) {
            column = command
            text = PR.const_LIMIT_REACHED_MSG
        } else if (command === PR.const_CMD_OVERWRITE) {
            column = command
            text = PR.const_OVERWRITE_MSG
        }
        openPopup(PR.const_POPUP_SOFTWARE_OVERLOAD,
                  { appliedRow: appliedRow, fixtureRow: fixtureRow, columnText: column, popupMessage: text })
    }

    Connections {
        target: appArea.cloudSync
        function onDisplaySoftwareUpdateDialog(text, version, url) {
            appArea.cfg.mDownloadPopupText = text
            appArea.cfg.mDownloadversion = version
            appArea.cfg.mDownloadUrl = url
            appArea.openPopup(PR.const_POPUP_SOFTWARE_UPDATE)
        }
        function onCloudSyncChanged() { appArea.cfg.lastSync = appArea.cfg.storedText(PR.const_KEY_LAST_CLOUD_SYNC) }
        function onDownloadProgress(size) {
            if (!appArea.cfg.isCloudSyncing)
                return
            appArea.cfg.m_syncFilesSize = size
            appArea.cfg.m_syncFileValue = appArea.cfg.m_syncFilesCount + "/" + appArea.cfg.m_syncFilesTotal + " - " + size
        }
        function onSyncStatus(message, count, total) { appArea.onCloudSyncStatus(message, count, total) }
        function onError(text) { appArea.onCloudSyncError(text) }
        function onDownloadRefused(text) { appArea.onDownloadRefused(text) }
    }
    Connections {
        target: appArea.controller
        function onCloudSyncChanged() { appArea.cfg.lastSync = appArea.cfg.storedText(PR.const_KEY_LAST_CLOUD_SYNC) }
        function onSyncStatus(type, count, total) { appArea.onSnapshotStatus(type, count, total) }
        function onError(text) { appArea.onWorkFailed(text) }
        function onDfuStatus(status) { appArea.onDfuStatus(status) }
        function onDeviceStatus(status) { appArea.onDeviceStatus(status) }
    }
    Connections {
        target: appArea.cfg ? appArea.cfg.ctxRdmConfigure : null
        function onIdentifyNotTaken(on, targets, missed) { appArea.onIdentifyNotTaken(on, targets, missed) }
        function onUidConflict(text) { appArea.onUidConflict(text) }
        function onCableSearchTrouble(text) { appArea.onCableSearchTrouble(text) }
        function onArtNetNodeSilence(text) { appArea.onArtNetNodeSilence(text) }
    }
    Connections {
        target: appArea.selectTable
        function onSyncStatus(type, count, total) { appArea.onSnapshotStatus(type, count, total) }
    }
    Connections {
        target: appArea.loadShowTable
        function onUpdateMsgToUI(command, message, appliedRow, fixtureRow, columnText) {
            appArea.onLoadShowMessage(command, message, appliedRow, fixtureRow, columnText)
        }
    }
    Connections {
        target: appArea.cfg
        function onMccAvailable() { appArea.cableFirmwareRequested() }
        function onBackToStandAloneSelectReq() {
            appArea.cfg.mLastRequestPage = appArea.cfg.currentPage
            appArea.openPopup(PR.const_POPUP_STANDALONE_SWITCH)
        }
        function onBackToStandAloneSelectACK() {
            appArea.cfg.standAloneCreateEditWindowVisible = false
            appArea.closePopup()
            appArea.navigatePage(appArea.cfg.mLastRequestPage)
            if (appArea.cfg.mLastCCPopupRequested) {
                appArea.openPopup(PR.const_POPUP_CABLE)
                appArea.cfg.mLastCCPopupRequested = false
            }
        }
        function onClosePasswordPage() { appArea.closePasswordPage() }
    }

    Timer {
        id: buildTimer
        interval: appArea.pageStartDelay
        repeat: false
        onTriggered: appArea.buildNext()
    }
    Timer {
        id: softwareUpdateTimer
        interval: appArea.softwareUpdateDelay
        repeat: false
        running: true
        onTriggered: {
            // Without the cloud object (a window without it) there is nothing to check.
            if (!appArea.cloudSync)
                return
            appArea.cloudSync.updateVersionNumber(PR.const_Version)
            appArea.cloudSync.startSoftwareUpdateTimer()
        }
    }
    Timer {
        id: completionTimer
        interval: appArea.syncCompleteTickInterval
        repeat: true
        onTriggered: appArea.completionTick()
    }

    // ------------------------------------------------------------ pages
    Repeater {
        id: pageLoaders
        model: appArea.pageTable.length
        delegate: Loader {
            required property int index
            property bool started: false
            objectName: "pageLoader_" + appArea.pageTable[index].screenId
            anchors.fill: parent
            active: false
            visible: false
            asynchronous: false
            onLoaded: appArea.pageFinished(index)
            onStatusChanged: {
                if (status === Loader.Error) {
                    Log.warn("Page could not be loaded:", appArea.pageTable[index].file)
                    appArea.pageFinished(index)
                }
            }
        }
    }

    // ------------------------------------------------------------ drop-down menus
    TovrekDropDownMenu {
        id: ieMenu
        objectName: "ieMenu"
        x: appArea.cfg ? appArea.cfg.cusLeftMargin : 0
        z: 50
        visible: appArea.cfg !== null && appArea.cfg.ieMenuVisible
        scaleX: appArea.cfg ? appArea.cfg.screenScaleX : 1.0
        scaleY: appArea.cfg ? appArea.cfg.screenScaleY : 1.0
        entries: appArea.ieMenuEntries
        onItemChosen: function(entry) { appArea.chooseMenuEntry(entry) }
    }
    TovrekDropDownMenu {
        id: settingsMenu
        objectName: "settingsMenu"
        x: appArea.cfg ? appArea.cfg.cusLeftMargin : 0
        z: 50
        visible: appArea.cfg !== null && appArea.cfg.settingsMenuVisible
        scaleX: appArea.cfg ? appArea.cfg.screenScaleX : 1.0
        scaleY: appArea.cfg ? appArea.cfg.screenScaleY : 1.0
        entries: appArea.settingsMenuEntries
        onItemChosen: function(entry) { appArea.chooseMenuEntry(entry) }
    }
    TovrekDropDownMenu {
        id: toolsMenu
        objectName: "toolsMenu"
        x: appArea.cfg ? appArea.cfg.cusLeftMargin : 0
        z: 50
        visible: appArea.cfg !== null && appArea.cfg.toolsMenuVisible
        scaleX: appArea.cfg ? appArea.cfg.screenScaleX : 1.0
        scaleY: appArea.cfg ? appArea.cfg.screenScaleY : 1.0
        entries: appArea.toolsMenuEntries
        onItemChosen: function(entry) { appArea.chooseMenuEntry(entry) }
    }
    TovrekDropDownMenu {
        id: helpMenu
        objectName: "helpMenu"
        x: appArea.cfg ? appArea.cfg.cusLeftMargin : 0
        z: 50
        visible: appArea.cfg !== null && appArea.cfg.supportMenuVisible
        scaleX: appArea.cfg ? appArea.cfg.screenScaleX : 1.0
        scaleY: appArea.cfg ? appArea.cfg.screenScaleY : 1.0
        entries: appArea.helpMenuEntries
        onItemChosen: function(entry) { appArea.chooseMenuEntry(entry) }
    }

    // ------------------------------------------------------------ popup loaders
    Loader {
        id: popupLoader
        property string file: ""
        anchors.fill: parent
        z: 100
        focus: true
        onLoaded: {
            appArea.popupZ += 1
            z = 100 + appArea.popupZ
            forceActiveFocus()
            appArea.showLoadedPopup(item)
        }
        onStatusChanged: {
            if (status === Loader.Error) {
                Log.warn("Popup not available:", file)
                file = ""
                source = ""
            }
        }
        Keys.onEscapePressed: if (!appArea.popupMustStay()) appArea.closePopup()
    }
    Loader {
        id: subPopupLoader
        property string file: ""
        anchors.fill: parent
        z: 101
        focus: true
        onLoaded: {
            appArea.popupZ += 1
            z = 100 + appArea.popupZ
            forceActiveFocus()
            appArea.showLoadedPopup(item)
        }
        onStatusChanged: {
            if (status === Loader.Error) {
                Log.warn("Popup not available:", file)
                file = ""
                source = ""
            }
        }
        Keys.onEscapePressed: appArea.closeSubPopup()
    }
    Connections {
        target: popupLoader.item
        ignoreUnknownSignals: true // kept: each popup has its own signals
        function onClosePage() { appArea.closePopup() }
        function onClosed() { appArea.closePopup() }
        function onUpdatingChanged() { appArea.cableUpdateStarted = true }
        function onForceCloudSyncBeforeExport(fwMode, pfMode, fixtureMode, gdtfMode) {
            appArea.cfg.m_cloudSynchingForExport = true
            appArea.openSubPopup(PR.const_POPUP_CLOUD_SYNC)
            if (appArea.cloudSync)
                appArea.cloudSync.forceCustomDownload(fwMode, pfMode, fixtureMode, gdtfMode)
        }
        function onExportCloud() { appArea.openSnapshotSaveDialog() }
        function onLinkNotOpened(url) { appArea.linkNotOpened(url) }
        function onConnectionSettings_popup_opened() {
            appArea.connectionPopupReported = true
            if (appArea.rdmController)
                appArea.rdmController.updateCurrentPopup(PopupName.CONNECTION_SETTINGS)
        }
        function onConnectionSettings_popup_closed() {
            appArea.connectionPopupReported = false
            if (appArea.rdmController)
                appArea.rdmController.updateCurrentPopup(PopupName.NONE)
        }
        function onPageChangeRequested(file) { appArea.openPopup(file, { folderDialogFunction: appArea.showFolderDialog }) }
    }
    Connections {
        target: subPopupLoader.item
        ignoreUnknownSignals: true // kept: each popup has its own signals
        function onClosePage() { appArea.closeSubPopup() }
        function onClosed() { appArea.closeSubPopup() }
        function onExportCloud() { appArea.exportFromSyncWindow() }
    }

    // The window closed while work on the fixtures or a snapshot task runs: the user
    // reads what closing would cut short and closes anyway or stays.
    TovrekDialog {
        id: closeHeldDialog
        objectName: "appCloseHeldDialog"
        globalConfig: appArea.cfg
        messageTextFormat: Text.PlainText
        okText: PR.const_TITLE_CLOSE
        onOkButtonPressed: {
            close()
            appArea.cfg.confirmClose()
        }
        onCancelButtonPressed: close()
    }
    Connections {
        target: appArea.cfg
        function onCloseHeld(work) {
            closeHeldDialog.dialogBoxContentChange("closeHeld", PR.const_CLOSE_HELD_HEADING,
                                                   PR.const_CLOSE_HELD_MESSAGE.arg(work), true, false, true)
            closeHeldDialog.showWarningImage = true
            closeHeldDialog.show()
        }
    }
    TovrekDialog {
        id: errorDialog
        objectName: "appErrorDialog"
        globalConfig: appArea.cfg
        // reported failures carry outside text (fixture labels, file names)
        messageTextFormat: Text.PlainText
        onOkButtonPressed: close()
    }
    FileDialog {
        id: fileDialog
        currentFolder: appArea.documentsFolder
        onAccepted: appArea.fileDialogAccepted(title, selectedFile)
    }
    FolderDialog {
        id: folderDialog
        currentFolder: appArea.documentsFolder
        onAccepted: appArea.folderDialogAccepted(title, selectedFolder)
        onRejected: appArea.folderDialogRejected(title)
    }

    Component.onCompleted: {
        if (!cfg)
            return
        cfg.pageArea = appArea
        setSplash(5)
        startPage(0, false)
        navigatePage(ScreenIds.fixtureUpdate)
        Log.info("AppArea QML component is initialised")
    }
}
