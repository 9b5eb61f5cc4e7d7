import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Qt.labs.platform as Platform
import FWSeriesModel 1.0
import FWFixtureModel 1.0
import FWVersionModel 1.0
import FileSource 1.0
import Quarvo.theme 1.0
import "../Components"
import "../../other/QuarvoConst.js" as PR
import "../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The firmware update page: product ranges, products and firmware versions of the
// firmware library, the selected version's actions, pictures and release notes, and
// the dialogs that drive an update over the cable or over the network. The work is
// done by the main controller ("Controller"); the page holds only the dialog flow,
// kept as tables below so that each message and answer reads in one place.
Rectangle {
    id: page
    objectName: "firmwarePage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_FIRMWARE
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    // the application objects; any of them may be missing (tests, early start)
    readonly property var controller: cfg ? cfg.ctxController : null
    readonly property var connection: cfg ? cfg.ctxSettings : null
    readonly property var cloudSync: cfg ? cfg.ctxSyncWithCloud : null
    readonly property var selectTable: (cfg && cfg.ctxRdmConfigure) ? cfg.ctxRdmConfigure.selectTableModel : null
    readonly property bool downloadOffered: !!cloudSync

    readonly property alias seriesModel: seriesModelObject
    readonly property alias fixtureModel: fixtureModelObject
    readonly property alias versionModel: versionModelObject
    readonly property alias cableDialog: cableDialogObject
    readonly property alias rdmDialog: rdmDialogObject
    readonly property alias noticeDialog: noticeDialogObject
    readonly property alias downloadDialog: downloadDialogObject
    readonly property alias exportFolderDialog: exportFolderDialogLoader.item
    readonly property alias searchField: searchText

    readonly property bool uploading: cfg !== null && cfg.isFwUploading === true
    property bool bootSwitchOn: false
    // the package the boot-mode switch was last set for: another package starts with
    // the switch off
    property string bootSwitchPackage: ""
    property bool isArtNetUpdate: false
    // the device type of the package the last update was started for: its road's end
    // may come after a cancel, when the lists are free and another package selected
    property string updateType: ""
    // set from the moment the network road is started until its flow ends: a reset of
    // the dialogs in between must still stop the worker
    property bool rdmRoadActive: false
    // a boot-mode update asks for boot mode only once the controller has taken the
    // package ("waiting" until then; "due" when it was taken while the user was at the
    // cancel question): never for a package that is then refused
    property string bootAsk: ""
    // the blocks of the cable upload under way that had gone whole, as its progress
    // last told (-1 before its first word): a failure tells how far the data got
    property int cableBlocksSent: -1
    property int cableBlocksTotal: 0
    property string exportFileType: ""
    // the file an export copies (the package itself for "TFW") and the package's
    // source, kept while the folder dialog is open: the selection may change meanwhile
    property string exportFile: ""
    property int exportSource: Enums.NONE
    property string exportTarget: ""
    property string fileToBeRemoved: ""
    property int fileToBeRemovedSource: Enums.NONE
    property string downloadSource: ""
    property string downloadDestination: ""
    property string bootloaderAltMessage: ""
    property var exportChoices: []
    property bool deleteWithSearch: false
    // work that waits for the end of an upload flow
    // the worker's last dialog as it was sent (title, msg, msg1, prog): a question put
    // over it gives it back
    property var lastRdmDialog: null
    property bool refreshPending: false
    property bool resetPending: false
    property var selectionPending: null

    property string readMeText: ""
    property bool readMeIsMarkdown: false
    // The selected package is being read on the controller's worker: its notes and the
    // details its descriptor gives (device type, boot mode, export files) come with the
    // answer. Meanwhile the notes area is busy and the package's actions wait.
    property bool readMeAwaited: false
    // the menu's export asked for while the package was read: asked once it has been
    property bool exportAfterNotes: false
    // the export's file list is being read ("Please Wait" shows meanwhile)
    property bool exportListPending: false
    property int fileSource: versionModelObject.fileSource
    readonly property bool cloudOnly: fileSource === Enums.CLOUD || fileSource === Enums.DELETED
    readonly property bool actionsEnabled: seriesModelObject.seriesIndex !== -1 && !cloudOnly && fileSource !== Enums.NONE
                                           && !readMeAwaited
    readonly property bool dmxUpdateEnabled: cfg !== null && cfg.usbConnectionStatus && versionModelObject.canUpdateViaDmx
                                             && actionsEnabled
    readonly property bool networkUpdateEnabled: connection !== null && connection.isEth === true
                                                 && versionModelObject.canUpdateViaNetwork && actionsEnabled
    readonly property var pictures: (selectTable && selectTable.fwTopImage) ? selectTable.fwTopImage : []
    property int pictureInterval: PR.const_FW_IMAGE_INTERVAL

    color: ThemeHandler.pallete_color2

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }
    function setUploading(value) { if (cfg) cfg.isFwUploading = value }
    // every command the page gives the upload worker, in order
    signal commandSent(string command)
    function send(command) {
        Log.info("Firmware page sends", command)
        commandSent(command)
        if (controller)
            controller.send_Message(command)
    }

    onFileSourceChanged: if (cfg) cfg.fwFileSource = fileSource
    Component.onCompleted: {
        if (cfg) cfg.fwFileSource = fileSource
        if (controller)
            controller.fixtureModelObjectReceived(fixtureModelObject)
        refreshView()
        refreshViewInfo()
    }

    // ------------------------------------------------------------ tables
    // The mode dialog per device type: nickname, heading, message.
    readonly property var modeDialogs: ({
        "Tovrek": ["DMX Mode", "Auto/DMX mode Selected", PR.const_FW_MSG_RESETTING],
        "ZID": ["DMX Mode", "Firmware Update", PR.const_FW_MSG_ZID],
        "Golden Sea": ["DMX Mode", "Firmware Update", PR.const_FW_MSG_RESETTING],
        "REZ": ["DMX Mode", "Firmware Update", PR.const_FW_MSG_RESETTING],
        "DTS": ["DMX Mode", "Firmware Update", PR.const_FW_MSG_RESETTING],
        "AbleLight": ["DMX Mode", "Firmware Update", PR.const_FW_MSG_RESETTING],
        "RARO": ["DMX Mode", "Firmware Update", PR.const_FW_MSG_RESETTING],
        "Tovrek RDM": ["RDM Mode", "Firmware Update", PR.const_FW_MSG_RESETTING]
    })
    readonly property var completeTypes: ["Tovrek", "Golden Sea", "REZ", "DTS", "ZID", "AbleLight", "RARO"]

    // Status numbers of the cable road: heading and message; `keep` leaves the upload
    // flag alone. The cable's presence (0 and 1) is kept by the frame, which hears
    // every status whichever page is shown.
    readonly property var statusTable: ({
        0: { keep: true },
        1: { keep: true },
        2: { keep: true },
        6: { keep: true },
        3: { heading: "Unknown Error occured", message: "Please reboot the fixture and try again" },
        4: { heading: "Update Complete", message: "Please wait till the Fixture resets", onlyFor: completeTypes },
        5: { heading: "Update Failed", message: "Please reboot fixture, reconnect USB to DMX hardware and try again" },
        7: { heading: "Update Failed", message: "Error in firmware file" },
        8: { heading: "File Sync Error", message: "Please do a force sync and try again" }
    })

    // The upload worker's messages: the dialog each one shows. buttons: "ok", "okCancel",
    // "cancel", "yesNo", "none"; `msg` takes the message's text, `progress` its value.
    readonly property var rdmReactions: ({
        "Discovering": { nick: "Discovering", heading: "Discovery", buttons: "cancel", busy: true },
        "Not Responding": { nick: "Not Responding", heading: "Not Responding", buttons: "cancel", busy: true },
        "Bootloader Discovered Fixtures": { nick: "Bootloader DiscoveredFixtures", heading: "Discovery", buttons: "okCancel" },
        "Discovered Fixtures": { nick: "DiscoveredFixtures", heading: "Discovery", buttons: "okCancel" },
        "No Need Firmware Update": { nick: "No Need Firmware Update", heading: "Discovery", buttons: "okCancel",
                                     cancelText: PR.const_FW_FORCE_RELOAD },
        "No Fixtures Discovered": { nick: "No Fixtures Discovered", heading: "Discovery", buttons: "ok" },
        "Firmware Uploading": { nick: "FirmwareUploading", heading: "Firmware Upload", buttons: "cancel", progress: true },
        // session starts and ready checks of silent fixtures, and the fixtures' erase,
        // may take minutes: the wait can be cancelled, as the blocks can
        "Preparing Fixtures Begin": { nick: "Preparing Fixtures Begin", heading: "Firmware Upload", buttons: "cancel", busy: true },
        "Installing Firmware Begin": { nick: "Installing Firmware Begin", heading: "Install", buttons: "none", progress: true },
        "Verifying Firmware Begin": { nick: "Verifying Firmware Begin", heading: "Verify", buttons: "none", busy: true },
        "Verifying Firmware End": { nick: "Verify End", heading: "Verify", buttons: "ok" },
        "Retry Firmware Upload": { nick: "Retry Firmware Upload", heading: "Retry", buttons: "yesNo" },
        // the retry pass asks with either title
        "Continue FW Upload": { nick: "Continue FW Upload", heading: "Continue", buttons: "yesNo" },
        "Continue Firmware Upload": { nick: "Continue FW Upload", heading: "Continue", buttons: "yesNo" },
        "Update Status": { nick: "Update Status", heading: "Update Status", buttons: "ok" },
        "Communication Issue": { nick: "Communication Issue", heading: "Communication Issue", buttons: "ok",
                                 before: ["clear", "send:" + PR.const_FW_CMD_ABORT] },
        // the upload did not start: say so instead of closing silently
        "FAILED": { nick: "Update Failed", heading: "Update Failed", buttons: "ok", fallback: PR.const_FW_MSG_CONNECTION_FAILED,
                    before: ["send:" + PR.const_FW_CMD_ABORT, "clear"] },
        "COMPLETED": { actions: ["send:" + PR.const_FW_CMD_ABORT] },
        "": { actions: ["close"] },
        "Installing Firmware End": { actions: ["close"] },
        "Firmware Upload Done": { actions: ["close"] },
        "Firmware Uploading Done": { actions: ["close"] },
        "Preparing Fixtures End": { actions: ["close"] }
    })

    // Prompts the answers open in the RDM control dialog.
    readonly property var rdmPrompts: ({
        "TriggerFWUpload": { nick: "TriggerFWUpload", heading: "Firmware Upload", message: PR.const_FW_MSG_START, buttons: "yesNo" },
        "BootloaderTriggerFWUpload": { nick: "BootloaderTriggerFWUpload", heading: "Firmware Upload",
                                       message: PR.const_FW_MSG_START, buttons: "yesNo" },
        "CancelFimrwareUpload": { nick: "CancelFimrwareUpload", heading: "Firmware Upload",
                                  message: PR.const_FW_MSG_CANCEL_UPLOAD, buttons: "yesNo" }
    })

    // The answers per dialog nickname: what OK (Yes, Skip) and Cancel (No) do. Every exit
    // that ends the flow also stops the worker, so that no worker waits for an answer.
    readonly property var abortSteps: ["close", "send:" + PR.const_FW_CMD_ABORT, "clear"]
    readonly property var rdmAnswers: ({
        "ReadingPackage": { ok: abortSteps, cancel: abortSteps },
        "Discovering": { ok: ["send:" + PR.const_FW_CMD_SKIPPED], cancel: abortSteps },
        "Bootloader DiscoveredFixtures": { ok: ["ask:BootloaderTriggerFWUpload"], cancel: ["bootloaderAlternative"] },
        "DiscoveredFixtures": { ok: ["ask:TriggerFWUpload"], cancel: abortSteps },
        "BootloaderTriggerFWUpload": { ok: ["send:" + PR.const_FW_CMD_BOOT_TRIGGER, "preparing"], cancel: abortSteps },
        "TriggerFWUpload": { ok: ["send:" + PR.const_FW_CMD_TRIGGER, "preparing"], cancel: abortSteps },
        "Preparing Fixtures Begin": { ok: [], cancel: ["ask:CancelFimrwareUpload"] },
        "FirmwareUploading": { ok: [], cancel: ["ask:CancelFimrwareUpload", "send:" + PR.const_FW_CMD_HOLD] },
        // No goes back to the wait the question covered
        "CancelFimrwareUpload": { ok: abortSteps, cancel: ["send:" + PR.const_FW_CMD_RESUME, "restore"] },
        // the worker goes on with the erase wait or the next fixture's reading, silent for
        // long: the wait shows meanwhile, with its way out
        "Retry Firmware Upload": { ok: ["send:" + PR.const_FW_CMD_RETRY, "preparing"], cancel: abortSteps },
        "Continue FW Upload": { ok: ["send:" + PR.const_FW_CMD_CONTINUE, "preparing"], cancel: abortSteps },
        "Verify End": { ok: ["close", "send:" + PR.const_FW_CMD_RESUME], cancel: abortSteps },
        "No Need Firmware Update": { ok: abortSteps,
                                     cancel: ["send:" + PR.const_FW_CMD_FORCE_RELOAD, "preparing", "send:" + PR.const_FW_CMD_TRIGGER] },
        "No Fixtures Discovered": { ok: abortSteps, cancel: abortSteps },
        "Not Responding": { ok: abortSteps, cancel: abortSteps }
    })

    // ------------------------------------------------------------ the lists
    FWSeriesModel { id: seriesModelObject }
    FWFixtureModel { id: fixtureModelObject }
    FWVersionModel { id: versionModelObject }

    function refreshView(search) {
        seriesModelObject.refreshSeriesView(search === true)
        fixtureModelObject.refreshFixtureView(search === true)
        versionModelObject.refreshVersionView(search === true)
    }
    function refreshViewInfo() {
        if (versionModelObject.fileName !== bootSwitchPackage) {
            bootSwitchPackage = versionModelObject.fileName
            resetBootSwitch()
        }
        readMeAwaited = false
        if (controller) {
            controller.showReadMe(versionModelObject.filePath, versionModelObject.fileSource)
            // a package in the library is answered from the controller's worker
            readMeAwaited = controller.readMeLoading
        }
        if (readMeAwaited) {
            // never the notes of the version selected before; the reset an answer given
            // at once brings happens now
            readMeText = ""
            readMeIsMarkdown = false
            refreshDownloadDialog()
        }
        packageDetails()
        if (selectTable)
            selectTable.setFwImage(versionModelObject.devModel)
    }
    // What the selected package's descriptor says; read again when its notes come, as
    // the package is unpacked by then.
    function packageDetails() {
        var path = versionModelObject.filePath
        var source = versionModelObject.fileSource
        versionModelObject.checkAndSetK7FWFileFlagIfExist(path, source)
        if (controller)
            controller.readXmlFileAndSetFirmwareBtnAvailability(path, source)
    }
    function readMeAnswered(readMe, isMarkDownFormat) {
        readMeText = readMe
        readMeIsMarkdown = isMarkDownFormat
        if (!readMeAwaited) {
            refreshDownloadDialog()
            return
        }
        // the answer to the page's own request, which reset the dialogs when it was made
        readMeAwaited = false
        packageDetails()
        if (exportAfterNotes) {
            exportAfterNotes = false
            exportQuestion()
        }
    }
    function performSearch(text) {
        if (!controller || !controller.searchObj)
            return
        controller.searchObj.performSearchFilterOperation(text)
        refreshView(true)
        refreshViewInfo()
    }
    function searchActive() { return controller && controller.searchObj ? controller.searchObj.isSearchActive() : false }
    function clearSearch() {
        if (!searchActive())
            return
        if (searchText.text === "")
            performSearch("")
        else
            searchText.text = ""
    }
    function listUpdated() {
        if (uploading) {
            refreshPending = true
            return
        }
        refreshView()
        if (deleteWithSearch) {
            deleteWithSearch = false
            performSearch(searchText.text)
        }
        refreshViewInfo()
    }
    function seriesClicked(row) {
        if (uploading)
            return
        closeAllDialogs()
        seriesModelObject.setSeriesIndex(row)
        fixtureModelObject.setSeriesIndex(row, false)
        versionModelObject.setSeriesIndex(row)
        refreshViewInfo()
    }
    function fixtureClicked(row) {
        if (uploading)
            return
        closeAllDialogs()
        fixtureModelObject.setFixtureIndex(row)
        versionModelObject.setFixtureIndex(row, false)
        refreshViewInfo()
    }
    function versionClicked(row) {
        if (uploading)
            return
        closeAllDialogs()
        versionModelObject.setVersionIndex(row)
        refreshViewInfo()
    }
    // The library selects a package by its indexes in the tree as it is now: the lists
    // read that tree first (an announcement may have changed it without a list
    // refresh). An upload keeps its selection until its flow ends.
    function selectPackage(s, f, v) {
        if (uploading) {
            selectionPending = [s, f, v]
            return
        }
        refreshView()
        seriesModelObject.setSeriesIndex(s)
        fixtureModelObject.setSeriesIndex(s, false)
        versionModelObject.setSeriesIndex(s)
        fixtureModelObject.setFixtureIndex(f)
        versionModelObject.setFixtureIndex(f, false)
        versionModelObject.setVersionIndex(v)
        refreshViewInfo()
    }

    onVisibleChanged: {
        if (visible) {
            if (!cloudSync || cloudSync.hasFwSynced !== true) {
                refreshView()
                refreshViewInfo()
            } else if (readMeAwaited) {
                refreshViewInfo() // its answer came while the page was hidden
            }
        } else {
            clearSearch()
        }
    }

    // ------------------------------------------------------------ dialogs
    function fill(dialog, nick, heading, message, buttons, busy, progress, value) {
        dialog.dialogBoxContentChange(nick, heading, message, buttons === "ok" || buttons === "okCancel", false,
                                      buttons === "cancel" || buttons === "okCancel", buttons === "yesNo",
                                      buttons === "yesNo", false, "", "", false, false, false, false, busy === true)
        dialog.okText = PR.const_OK
        dialog.cancelText = PR.const_CANCEL
        dialog.showCheckbox3 = false
        dialog.showProgress = progress === true
        dialog.progressValue = value === undefined ? 0 : value
        if (!dialog.visible)
            dialog.show()
    }
    function closeDialog(dialog) { if (dialog.visible) dialog.close() }
    function notice(nick, heading, message, buttons) {
        fill(noticeDialogObject, nick, heading, message, buttons === undefined ? "ok" : buttons)
    }
    // Closes every dialog of the page. A running update is stopped: its worker must not
    // wait for an answer that will never come.
    function closeAllDialogs() { closeDialogs(false) }
    function closeDialogs(keepReports) {
        // the export's "Please Wait" is for the package the export was asked for
        var keep = function(dialog) {
            return keepReports === true && (isReport(dialog) || isReplaceQuestion(dialog)
                                            || (dialog === noticeDialogObject && exportListPending))
        }
        if (keepReports !== true) {
            exportListPending = false
            exportAfterNotes = false
        }
        var stop = (cableDialogObject.visible && !keep(cableDialogObject))
                || (rdmDialogObject.visible && !keep(rdmDialogObject)) || rdmRoadActive
        if (!keep(cableDialogObject))
            closeDialog(cableDialogObject)
        if (!keep(rdmDialogObject))
            closeDialog(rdmDialogObject)
        if (!keep(noticeDialogObject))
            closeDialog(noticeDialogObject)
        closeDialog(downloadDialogObject)
        closeDialog(busyDialogObject)
        if (stop) {
            rdmRoadActive = false
            send(PR.const_FW_CMD_ABORT)
        }
    }
    function refreshDownloadDialog() {
        // an upload in progress is never reset by a release-notes update
        if (uploading) {
            resetPending = true
            return
        }
        if (cloudOnly) {
            fill(downloadDialogObject, "DOWNLOAD", "", PR.const_FW_MSG_DOWNLOAD, "none")
            downloadDialogObject.showDownload = true
        } else {
            // A report the user has not read yet (which fixtures were updated, an export
            // that failed) outlives a library change: only questions and busy notices,
            // which may no longer fit the selection, close.
            closeDialogs(true)
        }
    }
    // The question whether a file already there is replaced. It names that file, and
    // what OK does with it is kept with it, whatever the selection is by then; it comes
    // when a copy running on a worker found the file, maybe while another page showed.
    // Closed by a refresh, it would leave the export undecided and the user told nothing.
    function isReplaceQuestion(dialog) {
        return dialog === noticeDialogObject && dialog.visible
                && (dialog.nickname === "File Already Exists" || dialog.nickname === "Export File Already Exists")
    }
    // A shown dialog that only tells an outcome: OK alone, nothing running behind it.
    function isReport(dialog) {
        return dialog.visible && dialog.showOK && !dialog.showCancel && !dialog.showYes && !dialog.showNo
                && !dialog.showContinue && !dialog.showDownload && !dialog.showBusyIndicator && !dialog.showProgress
    }
    function downloadKey() {
        return versionModelObject.seriesName + "_" + versionModelObject.fixtureName + "_" + versionModelObject.versionName
                + PR.const_FW_DOWNLOAD_KEY_END
    }
    function download() {
        if (downloadOffered)
            cloudSync.forceManualDownload(downloadKey())
        else
            Log.warn("The cloud download is not available for", downloadKey())
    }

    Connections {
        target: page.cfg
        function onIsFwUploadingChanged() {
            if (page.uploading)
                return
            page.rdmRoadActive = false
            page.bootAsk = ""
            if (page.refreshPending) {
                page.refreshPending = false
                page.listUpdated()
            }
            if (page.selectionPending !== null) {
                var selection = page.selectionPending
                page.selectionPending = null
                page.selectPackage(selection[0], selection[1], selection[2])
            }
            if (page.resetPending) {
                page.resetPending = false
                page.refreshDownloadDialog()
            }
        }
    }

    // ------------------------------------------------------------ cable and network update
    function startUpdate(viaNetwork) {
        if (uploading)
            return
        closeAllDialogs()
        setUploading(true)
        cableBlocksSent = -1
        cableBlocksTotal = 0
        updateType = manufacturer()
        isArtNetUpdate = viaNetwork === true
        if (isArtNetUpdate)
            fill(cableDialogObject, "ArtNet-Connection", "", PR.const_FW_MSG_NET_CABLE, "okCancel")
        else
            fill(cableDialogObject, "M-DMXConnection", "", PR.const_FW_MSG_DMX_CABLE, "okCancel")
    }
    function showUploadingBusy() {
        fill(cableDialogObject, "FirmwareUploading", "", PR.const_FW_MSG_DO_NOT_DISCONNECT, "cancel", true)
    }
    function manufacturer() { return fixtureModelObject.manufacturer }
    // Starts the update of the selected version; false when the controller refused
    // it. A refusal with a status number of its own has shown it already; one
    // without is shown here, so that no dialog waits for an upload that never began.
    function requestUpdate(viaNetwork) {
        var accepted = viaNetwork === undefined
                ? controller.updateFirmware(manufacturer(), versionModelObject.fwFilePath(), versionModelObject.fileSource)
                : controller.updateFirmware(manufacturer(), versionModelObject.fwFilePath(), versionModelObject.fileSource,
                                            viaNetwork)
        if (!accepted && uploading)
            deviceStatus(5)
        return accepted
    }
    function cableAccepted() {
        var nick = cableDialogObject.nickname
        if (nick === "M-DMXConnection" || nick === "ArtNet-Connection") {
            if (bootSwitchOn && fixtureModelObject.bootMode) {
                // the controller's flag follows the switch the user sees
                controller.setBootMode(1)
                // the fixture is asked into boot mode only once the controller has taken
                // the package (cablePackageTaken); a refusal found in it is shown instead
                showUploadingBusy()
                if (requestUpdate())
                    bootAsk = "waiting"
                return
            }
            controller.setBootMode(0)
            var mode = modeDialogs[manufacturer()]
            if (mode === undefined) {
                // nothing here updates that device type: the user is told, not only the log
                Log.warn("No update road for the device type", manufacturer())
                setUploading(false)
                fill(cableDialogObject, "Update Failed", "Update Failed", PR.const_FW_MSG_NO_UPDATE.arg(manufacturer()), "ok")
                return
            }
            fill(cableDialogObject, mode[0], mode[1], mode[2], "okCancel")
        } else if (nick === "bootModeUpdate") {
            showUploadingBusy()
            // refused when the upload has ended meanwhile: nothing is running
            if (!controller.bootModeUpdateFirmware())
                deviceStatus(5)
        } else if (nick === "DMX Mode") {
            showUploadingBusy()
            requestUpdate()
        } else if (nick === "RDM Mode") {
            closeDialog(cableDialogObject)
            rdmRoadActive = true
            // the package is read before the upload worker says anything: the busy
            // notice shows the work meanwhile, until the worker's first message or a
            // refusal takes its place
            fill(rdmDialogObject, "ReadingPackage", "", PR.const_FW_MSG_DO_NOT_DISCONNECT, "cancel", true)
            requestUpdate(isArtNetUpdate)
        } else if (nick === "cancelFirmware") {
            controller.deleteDevice()
            closeDialog(cableDialogObject)
            setUploading(false)
        } else if (nick === "Boot mode Selected") {
            closeDialog(cableDialogObject)
        } else {
            closeDialog(cableDialogObject)
        }
    }
    function cableCancelled() {
        var nick = cableDialogObject.nickname
        if (nick === "FirmwareUploading") {
            fill(cableDialogObject, "cancelFirmware", "", PR.const_FW_MSG_CANCEL_CRASH, "okCancel")
        } else if (nick === "cancelFirmware") {
            if (bootAsk === "due")
                askBootMode()
            else
                showUploadingBusy()
        } else if (nick === "bootModeUpdate") {
            // the boot-mode set-up has been sent and waits for the data: stop it, so
            // that the cable's watch resumes and the next update can go
            controller.deleteDevice()
            closeDialog(cableDialogObject)
            setUploading(false)
        } else if (nick === "Boot mode Selected") {
            closeDialog(cableDialogObject)
            bootSwitch.checked = false
            bootSwitchToggled(false)
            setUploading(false)
        } else {
            closeDialog(cableDialogObject)
            setUploading(false)
        }
    }
    function askBootMode() {
        bootAsk = ""
        fill(cableDialogObject, "bootModeUpdate", "Boot Mode", PR.const_FW_MSG_BOOT_NOW, "okCancel")
    }
    // The controller has taken the package of the update under way.
    function packageTaken() {
        if (bootAsk !== "waiting" || !uploading)
            return
        if (cableDialogObject.visible && cableDialogObject.nickname === "FirmwareUploading")
            askBootMode()
        else
            bootAsk = "due" // asked when the user keeps the update at the cancel question
    }
    function resetBootSwitch() {
        if (!bootSwitchOn && !bootSwitch.checked)
            return
        bootSwitch.checked = false
        bootSwitchOn = false
        // the page may stand without the controller (tests, early start)
        if (controller)
            controller.setBootMode(0)
    }
    function bootSwitchToggled(on) {
        bootSwitchOn = on
        if (controller)
            controller.setBootMode(on ? 1 : 0)
        if (on)
            fill(cableDialogObject, "Boot mode Selected", "", PR.const_FW_MSG_BOOT_SELECTED, "okCancel")
    }
    function showProgress() {
        if (!controller)
            return
        if (uploading && !isArtNetUpdate) {
            cableBlocksSent = controller.firmwareUploadCurntBlock
            cableBlocksTotal = controller.firmwareUploadTotalBlock
        }
        if (cableDialogObject.nickname !== "FirmwareUploading")
            return
        var message = "(" + controller.firmwareUploadCurntBlock + "/" + controller.firmwareUploadTotalBlock + ")\n "
                + PR.const_FW_MSG_DO_NOT_DISCONNECT
        fill(cableDialogObject, "FirmwareUploading", "Firmware Uploading", message, "cancel", false, true,
             controller.firmwareUploadedPercent)
    }
    // A cancelled cable upload has ended: say how far its data got. A newer update that
    // has the cable dialog meanwhile keeps it: the end is told beside it, since that
    // update may still be given up before it sends anything.
    function uploadCancelled(sent, total) {
        Log.info("Cable firmware upload cancelled:", sent, "of", total, "blocks sent")
        var text = sent > 0 ? PR.const_FW_MSG_CANCELLED_SENT.arg(sent).arg(total) : PR.const_FW_MSG_CANCELLED_NO_DATA
        if (uploading)
            notice(PR.const_FW_CANCELLED, PR.const_FW_CANCELLED, text)
        else
            fill(cableDialogObject, PR.const_FW_CANCELLED, PR.const_FW_CANCELLED, text, "ok")
    }
    function deviceStatus(status) {
        var entry = statusTable[status]
        if (entry === undefined)
            return
        if (entry.keep)
            return
        // a refusal of the package read for an upload over RDM takes the busy notice's place
        if (rdmDialogObject.nickname === "ReadingPackage")
            closeDialog(rdmDialogObject)
        setUploading(false)
        if (entry.onlyFor !== undefined && entry.onlyFor.indexOf(updateType) < 0) {
            closeDialog(cableDialogObject)
            return
        }
        var message = entry.message
        // a failure after part of the data had gone leaves the fixture with part of an
        // image: as a cancel there does, it says so
        if (status === 5 && cableBlocksSent > 0)
            message += "\n" + PR.const_FW_MSG_FAILED_SENT.arg(cableBlocksSent).arg(cableBlocksTotal)
        cableBlocksSent = -1
        fill(cableDialogObject, entry.heading, entry.heading, message, "ok")
    }

    // ------------------------------------------------------------ the network upload flow
    function runSteps(steps, message) {
        for (var i = 0; i < steps.length; ++i) {
            var step = steps[i]
            if (step === "close")
                closeDialog(rdmDialogObject)
            else if (step === "clear")
                setUploading(false)
            else if (step.indexOf("send:") === 0)
                send(step.substring(5))
            else if (step.indexOf("ask:") === 0) {
                var prompt = rdmPrompts[step.substring(4)]
                fill(rdmDialogObject, prompt.nick, prompt.heading, prompt.message, prompt.buttons)
            } else if (step === "preparing") {
                // the worker reads the fixtures before it says more (a silent one takes
                // many seconds): the wait shows at once, with its way out, instead of the
                // question that was answered
                rdmMessage("Preparing Fixtures Begin", PR.const_FW_MSG_DO_NOT_DISCONNECT, "", 0)
            } else if (step === "restore") {
                var covered = lastRdmDialog
                lastRdmDialog = null // shown again in the question's place, not kept behind it
                if (covered !== null)
                    rdmMessage(covered[0], covered[1], covered[2], covered[3])
            } else if (step === "bootloaderAlternative") {
                if (bootloaderAltMessage === "No Fixtures Discovered")
                    fill(rdmDialogObject, "No Fixtures Discovered", "Discovery", PR.const_FW_MSG_NO_FIXTURES
                         + fixtureModelObject.fixtureName + PR.const_FW_MSG_NO_FIXTURES_END, "ok")
                else
                    fill(rdmDialogObject, "DiscoveredFixtures", "Discovery", bootloaderAltMessage, "okCancel")
            }
        }
    }
    function rdmMessage(title, msg, msg1, prog) {
        if (title === "Can Skip") {
            // only the discovery can be skipped; a late one leaves a question alone
            if (rdmDialogObject.visible && rdmDialogObject.nickname === "Discovering") {
                rdmDialogObject.messageText = msg
                rdmDialogObject.okText = PR.const_FW_SKIP
                rdmDialogObject.showOK = true
            }
            return
        }
        if (title === "Discovery Skipped") {
            if (msg === "No Need Firmware Update")
                runSteps(abortSteps)
            else
                runSteps(["ask:TriggerFWUpload"])
            return
        }
        var reaction = rdmReactions[title]
        if (reaction === undefined) {
            Log.warn("Unknown upload message", title, msg)
            return
        }
        if (reaction.actions !== undefined) {
            lastRdmDialog = null
            runSteps(reaction.actions)
            return
        }
        // an update of the wait under the cancel question stays behind it: No brings it back
        if (rdmDialogObject.visible && rdmDialogObject.nickname === "CancelFimrwareUpload"
                && lastRdmDialog !== null && lastRdmDialog[0] === title) {
            lastRdmDialog = [title, msg, msg1, prog]
            return
        }
        lastRdmDialog = [title, msg, msg1, prog]
        if (reaction.before !== undefined)
            runSteps(reaction.before)
        if (title === "Bootloader Discovered Fixtures")
            bootloaderAltMessage = msg1
        var text = (msg === "" && reaction.fallback !== undefined) ? reaction.fallback : msg
        // Reports come one right after the other (the issue that stopped the upload, then
        // what each fixture got): one still shown stays above the next, read together.
        if (reaction.buttons === "ok" && isReport(rdmDialogObject))
            text = rdmDialogObject.messageText + "\n\n" + text
        fill(rdmDialogObject, reaction.nick, reaction.heading, text, reaction.buttons, reaction.busy, reaction.progress, prog)
        if (reaction.cancelText !== undefined)
            rdmDialogObject.cancelText = reaction.cancelText
    }
    function rdmAnswered(ok) {
        var answer = rdmAnswers[rdmDialogObject.nickname]
        if (answer === undefined)
            runSteps(abortSteps)
        else
            runSteps(ok ? answer.ok : answer.cancel)
    }

    // ------------------------------------------------------------ export, delete, import
    function exportQuestion() {
        // the offers follow the package's details, read with its notes
        if (readMeAwaited) {
            exportAfterNotes = true
            return
        }
        var type = manufacturer()
        var bank = versionModelObject.bankFile > 0
        var k7 = versionModelObject.k7FWFile > 0
        var tfw = [PR.const_FW_EXPORT_TFW_LABEL, "TFW"]
        var mu3 = [PR.const_FW_EXPORT_MU3_LABEL, "MU3"]
        var usb = [PR.const_FW_EXPORT_BANK_LABEL, "Bank"]
        var k7file = [PR.const_FW_EXPORT_K7_LABEL, "K7FW"]
        var choices = []
        if (type === "Tovrek")
            choices = bank ? [tfw, mu3, usb] : [tfw, mu3]
        else if (type === "ZID")
            choices = bank ? [tfw, usb] : []
        else if (type === "Tovrek RDM" || type === "File Only")
            choices = (bank && k7) ? [tfw, usb, k7file] : bank ? [tfw, usb] : k7 ? [tfw, k7file] : []
        exportChoices = choices
        exportFileType = choices.length === 0 ? "TFW" : ""
        fill(noticeDialogObject, "EXPORT", "EXPORT",
             choices.length === 0 ? PR.const_FW_MSG_EXPORT_TFW_ONLY : PR.const_FW_MSG_EXPORT_CHOICE, "okCancel")
        var boxes = ["showCheckbox", "showCheckbox2", "showCheckbox3"]
        var texts = ["checkboxText", "checkbox2Text", "checkbox3Text"]
        var checks = ["checkboxChecked", "checkbox2Checked", "checkbox3Checked"]
        for (var i = 0; i < 3; ++i) {
            noticeDialogObject[boxes[i]] = i < choices.length
            noticeDialogObject[texts[i]] = i < choices.length ? choices[i][0] : ""
            noticeDialogObject[checks[i]] = false
        }
    }
    // The file type the user ticked in the export dialog ("" when none).
    function chosenExportType() {
        if (exportChoices.length === 0)
            return exportFileType
        var checks = [noticeDialogObject.checkboxChecked, noticeDialogObject.checkbox2Checked,
                      noticeDialogObject.checkbox3Checked]
        for (var i = 0; i < exportChoices.length; ++i)
            if (checks[i])
                return exportChoices[i][1]
        return ""
    }
    function clearExportChoices() {
        noticeDialogObject.showCheckbox = false
        noticeDialogObject.showCheckbox2 = false
        noticeDialogObject.showCheckbox3 = false
    }
    // Extractions answer with a list of files: the first one is the file to export.
    function firstOf(files) { return (files && files.length > 0) ? String(files[0]) : "" }
    // Unpacks the chosen file type and asks for the folder; the export goes on when one
    // is chosen (exportInto). A replacement copies again to the target asked before.
    // The package is unpacked on the controller's worker, "Please Wait" meanwhile; its
    // list comes to exportListRead.
    function runExport(replacing) {
        if (replacing) {
            copyExport(true)
            return
        }
        exportSource = versionModelObject.fileSource
        var package_ = versionModelObject.fwFilePath()
        if (exportFileType === "TFW") {
            exportFile = package_
            askExportFolder()
            return
        }
        exportListPending = true
        // the whole package is unpacked for its list, which for a big one on a slow disk
        // takes long: the user may give up waiting
        fill(noticeDialogObject, "Please Wait", "", PR.const_FW_MSG_PLEASE_WAIT, "cancel", true)
        if (exportFileType === "MU3")
            controller.extractToMU3(package_, exportSource)
        else if (exportFileType === "Bank")
            controller.extractBankFile(package_, exportSource)
        else
            controller.extractK7FWFile(package_, exportSource)
    }
    function exportListRead(files) {
        if (!exportListPending)
            return
        exportListPending = false
        if (noticeDialogObject.nickname === "Please Wait")
            closeDialog(noticeDialogObject)
        exportFile = firstOf(files)
        if (exportFile === "") {
            notice("Export Failed", "", PR.const_FW_MSG_EXPORT_FAILED)
            return
        }
        askExportFolder()
    }
    function askExportFolder() {
        exportFolderDialogLoader.active = false
        exportFolderDialogLoader.active = true
        var dialog = exportFolderDialogLoader.item
        dialog.currentFolder = controller.exportStartFolder()
        dialog.open()
    }
    function exportInto(folder) {
        exportTarget = controller.setExportFilePath(exportFile, exportFileType, String(folder))
        copyExport(false)
    }
    function copyExport(replacing) {
        // the copy runs on the controller's export worker; its outcome replaces this
        fill(noticeDialogObject, "Please Wait", "", PR.const_FW_MSG_PLEASE_WAIT, "none", true)
        if (exportFileType === "TFW")
            controller.copyTFW(exportFile, exportTarget, exportSource, replacing)
        else if (exportFileType === "Bank" && controller.checkIfBankorZipFile(exportFile) === "zip")
            controller.copyZIP(exportFile, exportTarget, replacing)
        else
            controller.copyMU3(exportFile, exportTarget, replacing)
    }
    function noticeAnswered(ok) {
        var nick = noticeDialogObject.nickname
        if (nick === "EXPORT") {
            var type = ok ? chosenExportType() : ""
            clearExportChoices()
            closeDialog(noticeDialogObject)
            if (type !== "") {
                exportFileType = type
                runExport(false)
            }
        } else if (nick === "File Already Exists" && ok) {
            closeDialog(noticeDialogObject)
            // an import names the library key; an export names its target path, which
            // for the package also ends in ".TovrekFirmware"
            if (fileToBeRemoved.indexOf(PR.const_FW_DOWNLOAD_KEY_END) >= 0 && fileToBeRemoved.indexOf("/") < 0) {
                controller.replaceWithImport(fileToBeRemoved)
                controller.clearLastImportFilePath()
            } else {
                // the copy replaces the earlier file only once it is whole
                runExport(true)
            }
        } else if (nick === "Please Wait" && exportListPending) {
            // only the cancel ends this wait: nothing of that export happens any more
            exportListPending = false
            closeDialog(noticeDialogObject)
            controller.dropExportList()
        } else if (nick === "Export File Already Exists" && ok) {
            fill(noticeDialogObject, "Please Wait", "", PR.const_FW_MSG_PLEASE_WAIT, "none", true)
            controller.forceDownloadFiles(downloadSource, downloadDestination)
        } else if (nick === "DeleteVersion" && ok) {
            closeDialog(noticeDialogObject)
            deleteWithSearch = searchActive()
            controller.removeFromLocal(versionModelObject.fileName)
        } else {
            closeDialog(noticeDialogObject)
        }
        if (!noticeDialogObject.visible)
            refreshDownloadDialog()
    }
    function deleteQuestion() {
        notice("DeleteVersion", "Delete Version", PR.const_FW_MSG_DELETE + versionModelObject.fixtureName + " "
               + versionModelObject.versionName + PR.const_FW_MSG_DELETE_END, "okCancel")
    }
    // USB-stick ("BankFile") and K7 ("K7FWFile") exports into a folder the user picked.
    function exportToFolder(tag, folder) {
        if (tag === "BankFile")
            fill(noticeDialogObject, "Please Wait", "", PR.const_FW_MSG_PLEASE_WAIT, "none", true)
        controller.downloadFirmwareFileToDestination(String(folder), versionModelObject.fileSource,
                                                     versionModelObject.filePath, tag, "Name")
        setUploading(false)
    }
    function chooseFolder(tag) {
        if (uploading)
            return
        closeAllDialogs()
        setUploading(true)
        if (tag === "BankFile")
            usbFolderDialog.open()
        else
            k7FolderDialog.open()
    }

    // ------------------------------------------------------------ the controller's signals
    Connections {
        target: page.controller
        function onFirmwareListUpdated() { page.listUpdated() }
        function onExportFilesExtracted(files) { page.exportListRead(files) }
        // A package is read on a worker while the user may look at another page: the
        // failure is what the user finds on coming back.
        function onImportFailed() {
            // nothing was imported: the controller must not keep selecting it on every
            // later change of the library instead of announcing the new lists
            page.controller.clearLastImportFilePath()
            page.notice("Import Failed", "", PR.const_FW_MSG_IMPORT_FAILED)
        }
        // The stick and K7 copies run on a worker while the user may look at another
        // page: their outcome is what the user finds on coming back, never a "Please
        // Wait" that no longer ends.
        function onDownloadFileAlreadyExist(source, destination) {
            page.downloadSource = source
            page.downloadDestination = destination
            page.notice("Export File Already Exists", "", PR.const_FW_MSG_REPLACE, "okCancel")
        }
        function onDownloadFileSucess() { page.notice("File Export Success", "", PR.const_FW_MSG_EXPORT_SUCCESS) }
        function onDownloadFileFail() { page.notice("File Export Failed", "", PR.const_FW_MSG_EXPORT_FAILED) }
        // So do the export menu's copies, and their look for an earlier copy.
        function onTfwCopied() { page.notice("Export Success", "", PR.const_FW_MSG_EXPORT_SUCCESS) }
        function onMu3Copied() { page.notice("Export Success", "", PR.const_FW_MSG_EXPORT_SUCCESS) }
        function onCopyFailed() { page.notice("Export Failed", "", PR.const_FW_MSG_EXPORT_FAILED) }
        function onFileAlreadyExist(name, source) {
            page.fileToBeRemoved = name
            page.fileToBeRemovedSource = source === undefined ? Enums.NONE : source
            page.notice("File Already Exists", "", PR.const_FW_MSG_REPLACE, "okCancel")
        }
    }
    Connections {
        target: page.controller
        enabled: page.visible
        function onFwFileSourceUpdated(series, fixture, version, src) {
            if (series === page.versionModel.seriesName && fixture === page.versionModel.fixtureName
                    && version === page.versionModel.versionName) {
                page.versionModel.updateFileSource(series, fixture, version, src)
                if (page.uploading) {
                    page.refreshPending = true
                    return
                }
                page.versionModel.refreshVersionView()
                page.refreshViewInfo()
            } else {
                page.versionModel.updateList()
            }
        }
        function onTriggerFwIndex(s, f, v) { if (page.cfg) page.cfg.triggerFWIndex(s, f, v) }
        function onFirmwareUploadedPercentValueChanged() { page.showProgress() }
        function onDisplayTovrekRDMFwUpldDialog(title, msg, msg1, prog) { page.rdmMessage(title, msg, msg1, prog) }
        function onDeviceStatus(status) { page.deviceStatus(status) }
        function onCablePackageTaken() { page.packageTaken() }
        function onUploadCancelled(sent, total) { page.uploadCancelled(sent, total) }
        function onSetReadMe(readMe, isMarkDownFormat) { page.readMeAnswered(readMe, isMarkDownFormat) }
    }
    Connections {
        target: page.cfg
        function onTriggerFWIndex(s, f, v) { page.selectPackage(s, f, v) }
        function onExportFw() { if (page.visible) page.exportQuestion() }
        function onDeleteFw() { if (page.visible) page.deleteQuestion() }
        function onResetFirmwareSearchIfActive() { page.clearSearch() }
    }
    Connections {
        target: page.selectTable
        function onGdtfReadComplete() {
            if (page.selectTable)
                page.selectTable.setFwImage(page.versionModel.devModel)
        }
    }

    // ------------------------------------------------------------ layout
    Item {
        id: topArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: (page.height - footer.height) / 1.8

        Row {
            id: searchBar
            x: page.dpX(16)
            y: page.dpY(8)
            width: listArea.width * 2 / 3 + page.dpX(8)
            height: page.dpY(30)
            spacing: page.dpX(8)
            TovrekTitleLabel {
                id: searchLabel
                height: parent.height
                lbl_text: PR.const_FW_SEARCH_LABEL
                lbl_pixelSize: Number(PR.const_FONT_SIZE_14)
            }
            TovrekTextField {
                id: searchText
                objectName: "fwSearchField"
                width: parent.width - searchLabel.width - parent.spacing
                height: parent.height
                enabled: !page.uploading
                onTextChangedSig: function(text) { page.performSearch(text) }
            }
        }

        Row {
            id: listArea
            anchors.left: parent.left
            anchors.leftMargin: page.dpX(16)
            anchors.top: searchBar.bottom
            anchors.topMargin: page.dpY(19)
            anchors.bottom: parent.bottom
            width: page.width / 2
            TovrekListPanel {
                objectName: "fwSeriesList"
                emptyText: searchText.text !== "" ? PR.const_FW_LIST_NO_MATCH : PR.const_FW_LIST_EMPTY
                width: listArea.width / 3
                height: listArea.height
                headerText: PR.const_FW_SERIES_HEADER
                model: page.seriesModel
                delegate: TovrekFixtureButton {
                    required property int index
                    required property var model
                    width: ListView.view ? ListView.view.width : 0
                    height: page.dpY(PR.const_FW_ROW_HEIGHT)
                    lbl_text: model.SeriesName
                    isCurrentIndex: index === page.seriesModel.seriesIndex
                    onClickedList: page.seriesClicked(index)
                }
            }
            TovrekListPanel {
                objectName: "fwFixtureList"
                width: listArea.width / 3
                height: listArea.height
                headerText: PR.const_FW_FIXTURE_HEADER
                model: page.fixtureModel
                delegate: TovrekFixtureButton {
                    required property int index
                    required property var model
                    width: ListView.view ? ListView.view.width : 0
                    height: page.dpY(PR.const_FW_ROW_HEIGHT)
                    lbl_text: model.FixtureName
                    isCurrentIndex: index === page.fixtureModel.fixtureIndex
                    onClickedList: page.fixtureClicked(index)
                }
            }
            TovrekListPanel {
                objectName: "fwVersionList"
                width: listArea.width / 3
                height: listArea.height
                headerText: PR.const_FW_VERSION_HEADER
                model: page.versionModel
                delegate: TovrekFixtureButton {
                    required property int index
                    required property var model
                    width: ListView.view ? ListView.view.width : 0
                    height: page.dpY(PR.const_FW_ROW_HEIGHT)
                    lbl_text: model.VersionName
                    lcl_pic: model.FileSrc === Enums.LOCAL ? PR.const_IMG_PF_LOCAL : ""
                    isCurrentIndex: index === page.versionModel.versionIndex
                    onClickedList: page.versionClicked(index)
                }
            }
        }

        Item {
            id: rightHalf
            anchors.left: listArea.right
            anchors.leftMargin: page.dpX(16)
            anchors.right: parent.right
            anchors.rightMargin: page.dpX(16)
            anchors.top: searchBar.top
            anchors.bottom: parent.bottom

            Rectangle {
                id: actionsBox
                objectName: "fwActions"
                anchors.left: parent.left
                anchors.top: parent.top
                width: parent.width / 2
                // half the area, or what the buttons, the boot-mode switch and the
                // selected firmware's line need where the page is short (a small screen):
                // none of them is drawn over another or past the box
                height: Math.max(parent.height / 2,
                                 actionsColumn.y + actionsColumn.height + page.dpY(6)
                                 + (selectedText.visible ? selectedText.height + page.dpY(4) : 0))
                color: ThemeHandler.pallete_color
                border.width: 1
                border.color: ThemeHandler.palleteBorder_color
                enabled: page.actionsEnabled
                TovrekTitleLabel {
                    id: actionsTitle
                    x: page.dpX(10)
                    y: page.dpY(4)
                    lbl_text: PR.const_FW_ACTIONS
                }
                Column {
                    id: actionsColumn
                    anchors.top: actionsTitle.bottom
                    anchors.topMargin: page.dpY(6)
                    anchors.horizontalCenter: parent.horizontalCenter
                    // four fifths of the box, wider on a small screen where a button's
                    // text needs it, never past the box's border
                    width: Math.min(parent.width - page.dpX(8),
                                    Math.max(parent.width * 0.8, updateDmxButton.implicitWidth,
                                             updateNetworkButton.implicitWidth, exportK7Button.implicitWidth,
                                             exportUsbButton.implicitWidth))
                    spacing: page.dpY(6)
                    TovrekButton {
                        id: updateDmxButton
                        objectName: "fwUpdateDmxButton"
                        width: parent.width
                        height: page.dpY(PR.const_FW_ACTION_BUTTON_HEIGHT)
                        lbl_text: PR.const_FW_UPDATE_DMX
                        enabled: page.dmxUpdateEnabled
                        opacity: enabled ? 1.0 : 0.5
                        onClickedList: page.startUpdate(false)
                    }
                    TovrekButton {
                        id: updateNetworkButton
                        objectName: "fwUpdateNetworkButton"
                        width: parent.width
                        height: page.dpY(PR.const_FW_ACTION_BUTTON_HEIGHT)
                        lbl_text: PR.const_FW_UPDATE_NETWORK
                        enabled: page.networkUpdateEnabled
                        opacity: enabled ? 1.0 : 0.5
                        onClickedList: page.startUpdate(true)
                    }
                    TovrekButton {
                        id: exportK7Button
                        objectName: "fwExportK7Button"
                        width: parent.width
                        height: page.dpY(PR.const_FW_ACTION_BUTTON_HEIGHT)
                        lbl_text: PR.const_FW_EXPORT_K7
                        enabled: page.controller !== null && page.controller.downldK7BtnAvailability === true
                                 && page.actionsEnabled
                        opacity: enabled ? 1.0 : 0.5
                        onClickedList: page.chooseFolder("K7FWFile")
                    }
                    TovrekButton {
                        id: exportUsbButton
                        objectName: "fwExportUsbButton"
                        width: parent.width
                        height: page.dpY(PR.const_FW_ACTION_BUTTON_HEIGHT)
                        lbl_text: PR.const_FW_EXPORT_USB
                        enabled: page.controller !== null && page.controller.downldUSBStickBtnAvailability === true
                                 && page.actionsEnabled
                        opacity: enabled ? 1.0 : 0.5
                        onClickedList: page.chooseFolder("BankFile")
                    }
                    Switch {
                        id: bootSwitch
                        objectName: "fwBootSwitch"
                        text: PR.const_FW_BOOT_MODE
                        // the style's text colour is the light desktop's: on the themed page
                        // the label reads in the theme's colour, as the texts beside it do
                        palette.text: ThemeHandler.text_color
                        visible: page.controller !== null && page.controller.bootModeSwtchAvailability === true
                        enabled: !page.uploading
                        onToggled: page.bootSwitchToggled(checked)
                    }
                }
                TovrekTitleLabel {
                    id: selectedText
                    objectName: "fwSelectedText"
                    anchors.left: parent.left
                    anchors.leftMargin: page.dpX(10)
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: page.dpY(4)
                    visible: page.seriesModel.seriesIndex !== -1
                    lbl_text: PR.const_FW_SELECTED + page.versionModel.fixtureName + PR.const_FW_SELECTED_VER
                              + page.versionModel.versionName
                    lbl_pixelSize: Number(PR.const_FONT_SIZE_12)
                }
            }

            Rectangle {
                id: statusBox
                objectName: "fwStatusBox"
                anchors.left: parent.left
                anchors.top: actionsBox.bottom
                anchors.topMargin: page.dpY(8)
                anchors.bottom: parent.bottom
                width: actionsBox.width
                color: ThemeHandler.pallete_color
                border.width: 1
                border.color: ThemeHandler.palleteBorder_color
                TovrekTitleLabel {
                    id: statusCaption
                    x: page.dpX(10)
                    y: page.dpY(4)
                    lbl_text: PR.const_FW_STATUS
                }
                TovrekDialog {
                    id: cableDialogObject
                    objectName: "fwCableDialog"
                    parent: statusBox
                    // centred below the STATUS caption, which stays readable
                    anchors.centerIn: undefined
                    x: Math.round((statusBox.width - width) / 2)
                    y: statusCaption.y + statusCaption.height + page.dpY(4)
                    width: statusBox.width * 0.95
                    modal: false
                    globalConfig: page.cfg
                    onOkButtonPressed: page.cableAccepted()
                    onYesButtonPressed: page.cableAccepted()
                    onCancelButtonPressed: page.cableCancelled()
                    onNoButtonPressed: page.cableCancelled()
                }
                TovrekDialog {
                    id: rdmDialogObject
                    objectName: "fwRdmDialog"
                    parent: statusBox
                    // centred below the STATUS caption, which stays readable
                    anchors.centerIn: undefined
                    x: Math.round((statusBox.width - width) / 2)
                    y: statusCaption.y + statusCaption.height + page.dpY(4)
                    width: statusBox.width * 0.95
                    modal: false
                    z: 2
                    globalConfig: page.cfg
                    onOkButtonPressed: page.rdmAnswered(true)
                    onYesButtonPressed: page.rdmAnswered(true)
                    onCancelButtonPressed: page.rdmAnswered(false)
                    onNoButtonPressed: page.rdmAnswered(false)
                }
                TovrekDialog {
                    id: downloadDialogObject
                    objectName: "fwDownloadDialog"
                    parent: statusBox
                    // centred below the STATUS caption, which stays readable
                    anchors.centerIn: undefined
                    x: Math.round((statusBox.width - width) / 2)
                    y: statusCaption.y + statusCaption.height + page.dpY(4)
                    width: statusBox.width * 0.9
                    modal: false
                    globalConfig: page.cfg
                    isCloudSyncing: (page.cfg !== null && page.cfg.isCloudSyncing === true) || !page.downloadOffered
                    onOkButtonPressed: if (nickname === "DOWNLOAD") page.download()
                }
            }

            Rectangle {
                id: imageViewer
                objectName: "fwImageViewer"
                anchors.left: actionsBox.right
                anchors.leftMargin: page.dpX(8)
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                color: ThemeHandler.pallete_color
                border.width: 1
                border.color: ThemeHandler.palleteBorder_color
                clip: true
                SwipeView {
                    id: pictureView
                    objectName: "fwPictureView"
                    anchors.fill: parent
                    anchors.margins: page.dpX(4)
                    Repeater {
                        model: page.pictures
                        delegate: TovrekImage {
                            required property var modelData
                            source: modelData
                        }
                    }
                }
                PageIndicator {
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: pictureView.count > 1
                    count: pictureView.count
                    currentIndex: pictureView.currentIndex
                }
                Timer {
                    interval: page.pictureInterval
                    repeat: true
                    running: page.visible && pictureView.count > 1
                    onTriggered: pictureView.currentIndex = (pictureView.currentIndex + 1) % pictureView.count
                }
            }
        }
    }

    Item {
        id: notesArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topArea.bottom
        anchors.bottom: footer.top
        anchors.margins: page.dpX(16)
        TovrekTitleLabel {
            id: notesTitle
            lbl_text: PR.const_FW_RELEASE_NOTES
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: notesTitle.bottom
            anchors.topMargin: page.dpY(4)
            anchors.bottom: parent.bottom
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            Flickable {
                id: notesView
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                contentWidth: notesText.width
                contentHeight: notesText.height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: TovrekScrollbar { implicitWidth: page.dpX(12) }
                Text {
                    id: notesText
                    objectName: "fwReleaseNotes"
                    visible: !page.readMeAwaited
                    width: notesView.width
                    height: Math.max(notesView.height, implicitHeight)
                    padding: page.dpX(6)
                    text: page.readMeText
                    wrapMode: Text.WordWrap
                    textFormat: page.readMeIsMarkdown ? Text.MarkdownText : Text.PlainText
                    color: ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.bold: page.cloudOnly
                    font.pixelSize: page.dpX(page.cloudOnly ? 22 : 13)
                    horizontalAlignment: page.cloudOnly ? Text.AlignHCenter : Text.AlignLeft
                    verticalAlignment: page.cloudOnly ? Text.AlignVCenter : Text.AlignTop
                }
            }
            BusyIndicator {
                objectName: "fwReleaseNotesBusy"
                anchors.centerIn: parent
                running: page.readMeAwaited
                visible: running
            }
        }
    }

    TovrekDialog {
        id: noticeDialogObject
        objectName: "fwNoticeDialog"
        globalConfig: page.cfg
        onOkButtonPressed: page.noticeAnswered(true)
        onYesButtonPressed: page.noticeAnswered(true)
        onCancelButtonPressed: page.noticeAnswered(false)
        onNoButtonPressed: page.noticeAnswered(false)
    }
    // exists for the flows that end busy work; it only closes
    TovrekDialog {
        id: busyDialogObject
        objectName: "fwBusyDialog"
        globalConfig: page.cfg
        onOkButtonPressed: close()
        onCancelButtonPressed: close()
    }

    // The menu's export: a chosen folder receives the file, a cancel exports nothing.
    // Made anew for each export: a folder dialog takes its start folder only when it
    // is first shown, and opens where it was browsing last after that.
    Loader {
        id: exportFolderDialogLoader
        active: false
        sourceComponent: FolderDialog {
            objectName: "fwExportFolderDialog"
            title: PR.const_FW_FOLDER_EXPORT
            onAccepted: page.exportInto(selectedFolder)
        }
    }
    FolderDialog {
        id: usbFolderDialog
        objectName: "fwUsbFolderDialog"
        title: PR.const_FW_FOLDER_USB
        currentFolder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.DocumentsLocation)
        onAccepted: page.exportToFolder("BankFile", selectedFolder)
        onRejected: page.setUploading(false)
    }
    FolderDialog {
        id: k7FolderDialog
        objectName: "fwK7FolderDialog"
        title: PR.const_FW_FOLDER_K7
        currentFolder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
        onAccepted: page.exportToFolder("K7FWFile", selectedFolder)
        onRejected: page.setUploading(false)
    }

    TovrekPageFooter {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: page.dpY(PR.const_FOOTER_HEIGHT)
        globalConfig: page.cfg
    }
}
