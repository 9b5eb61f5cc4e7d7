import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import CloudSeriesModel 1.0
import CloudFixtureModel 1.0
import CloudVersionModel 1.0
import FWcloudHandler 1.0
import FileSource 1.0
import Quarvo.theme 1.0
import "../Components"
import "../Components/FileUrl.js" as FileUrl
import "../Views/Admin"
import "../Views/Admin/AdminForms.js" as Forms
import "../../other/QuarvoConst.js" as PR
import "../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The firmware administration page: the firmware library (local and cloud packages)
// as three linked lists with search, a form that shows the selected package and
// creates new ones, the cloud actions and the release notes. Creating needs a login;
// uploading and deleting need the level "High" (the handler checks again).
Rectangle {
    id: page
    objectName: "firmwareAdminPage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_FW_ADMIN
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    readonly property var controller: cfg ? cfg.ctxController : null
    readonly property var cloudSync: cfg ? cfg.ctxSyncWithCloud : null
    readonly property var fwFiles: cfg ? cfg.ctxFwFilehandler : null
    readonly property var xmlParse: cfg ? cfg.ctxXmlParse : null
    readonly property var settings: cfg ? cfg.ctxSettings : null

    readonly property alias seriesModel: seriesModelObject
    readonly property alias fixtureModel: fixtureModelObject
    readonly property alias versionModel: versionModelObject
    readonly property alias handler: handlerObject
    readonly property alias dialog: statusDialog
    readonly property alias downloadDialog: downloadQuestion
    readonly property alias searchField: searchText
    readonly property alias firmwareFileDialog: firmwareDialog
    readonly property alias readmeFileDialog: readmeDialog
    readonly property alias usbFileDialog: usbDialog
    readonly property alias k7FileDialog: k7Dialog

    // ------------------------------------------------------------ the form
    property string protocol: PR.const_FWA_PROTOCOL_MU3
    property string firmwareFiles: ""
    property string releaseNotesFile: ""
    property string usbFile: ""
    property string k7File: ""
    property string rangeName: PR.const_ADMIN_RANGES[0]
    property string fixtureText: ""
    property string versionText: ""
    property string deviceModelText: ""      // as the user typed it
    property bool deviceModelEdited: false
    property int bootMode: 0
    property string bootloaderId: ""
    property string authorText: ""
    property string dateModified: ""
    property string commentsText: ""
    property bool viaDmx: true
    property bool viaNetwork: false
    readonly property string packageName: (fixtureText !== "" || versionText !== "")
                                          ? rangeName + "_" + fixtureText + "_" + versionText : ""

    property bool nothingSelected: false
    property string readMeText: ""
    property bool readMeIsMarkdown: false
    // the selected package's notes are being read on the controller's worker
    property bool readMeAwaited: false
    readonly property string level: controller ? String(controller.authenticateLevel) : ""
    readonly property bool isHigh: level === PR.const_ADMIN_LEVEL_HIGH
    readonly property bool isLow: level === PR.const_ADMIN_LEVEL_LOW
    readonly property bool oldToList: controller !== null && controller.isOldToList === true
    readonly property int selectedSource: versionModelObject.fileSource
    readonly property bool versionSelected: versionModelObject.cloudVersionIndex >= 0
                                            && versionModelObject.cloudVersionIndex < versionCount.count

    readonly property bool createEnabled: ((protocol === PR.const_FWA_PROTOCOL_RDM && currentDeviceModels().length > 0)
                                           || protocol === PR.const_FWA_PROTOCOL_FILE_ONLY || firmwareFiles !== "")
                                          && releaseNotesFile !== ""
                                          && rangeName !== ""
                                          && Forms.nameAccepted(fixtureText, PR.const_ADMIN_REFUSED_NAME_CHARS)
                                          && Forms.nameAccepted(versionText, PR.const_ADMIN_REFUSED_NAME_CHARS)
                                          && !oldToList
    readonly property bool uploadEnabled: !nothingSelected && versionSelected && selectedSource === Enums.LOCAL
    readonly property bool deleteEnabled: !nothingSelected && (isLow || (isHigh && versionModelObject.cloudSeriesIndex >= 0))

    color: ThemeHandler.pallete_color2

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }

    // The device model IDs the form hands over: the user's list, else the shown package's.
    function currentDeviceModels() {
        if (deviceModelEdited)
            return Forms.idsFromText(deviceModelText)
        var shown = []
        var list = versionModelObject.devModel
        for (var i = 0; i < list.length; ++i)
            if (String(list[i]) !== "")
                shown.push(String(list[i]))
        return shown
    }

    onPackageNameChanged: if (controller) controller.setOldToListFlag(packageName)

    // ------------------------------------------------------------ the lists
    CloudSeriesModel { id: seriesModelObject }
    CloudFixtureModel { id: fixtureModelObject }
    CloudVersionModel { id: versionModelObject }
    AdminRowCount { id: versionCount; model: versionModelObject }

    function refreshModels(search) {
        seriesModelObject.refreshCloudSeriesView(search === true)
        fixtureModelObject.refreshCloudFixtureView(search === true)
        versionModelObject.refreshCloudVersionView(search === true)
    }
    function refreshReleaseNotes() {
        if (nothingSelected)
            return
        // a package in the library answers later, from the controller's worker: never
        // with the notes of the version selected before
        readMeText = ""
        readMeAwaited = false
        if (controller) {
            controller.showReadMe(versionModelObject.filePath, versionModelObject.fileSource)
            readMeAwaited = controller.readMeLoading
        }
    }
    // The file lists come from the package's descriptor, which the notes' read unpacks:
    // a package unpacked first by it fills its lists now, where the form holds none yet
    // (what the administrator chose meanwhile stays).
    function fileListsRead() {
        if (nothingSelected || !versionSelected)
            return
        versionModelObject.setCloudVersionIndex(versionModelObject.cloudVersionIndex)
        if (firmwareFiles === "")
            firmwareFiles = versionModelObject.fwPath
        if (releaseNotesFile === "")
            releaseNotesFile = versionModelObject.readmePath
        if (usbFile === "")
            usbFile = versionModelObject.bankPath
        if (k7File === "")
            k7File = versionModelObject.pfwPath
        if (dateModified === "")
            dateModified = versionModelObject.lastModified
        if (controller)
            controller.readXmlFileAndSetFirmwareBtnAvailability(versionModelObject.filePath, versionModelObject.fileSource)
    }
    function seriesClicked(row) {
        closeAllDialogs()
        nothingSelected = false
        seriesModelObject.setCloudSeriesIndex(row)
        fixtureModelObject.setCloudSeriesIndex(row, false)
        versionModelObject.setCloudSeriesIndex(row)
        shown()
    }
    function fixtureClicked(row) {
        closeAllDialogs()
        nothingSelected = false
        fixtureModelObject.setCloudFixtureIndex(row)
        versionModelObject.setCloudFixtureIndex(row, false)
        shown()
    }
    function versionClicked(row) {
        closeAllDialogs()
        nothingSelected = false
        versionModelObject.setCloudVersionIndex(row)
        shown()
    }
    function shown() {
        // the release notes unpack a local package's descriptor: the file lists are read
        // after it, and again when its notes come from the worker (fileListsRead)
        refreshReleaseNotes()
        if (!nothingSelected && versionSelected)
            versionModelObject.setCloudVersionIndex(versionModelObject.cloudVersionIndex)
        fillForm()
        if (controller)
            controller.readXmlFileAndSetFirmwareBtnAvailability(versionModelObject.filePath, versionModelObject.fileSource)
    }
    function selectNewPackage(s, f, v) {
        seriesModelObject.refreshCloudSeriesViewAfterPackageCreation(s)
        fixtureModelObject.refreshCloudFixtureViewAfterPackageCreation(s, f)
        versionModelObject.refreshCloudVersionViewAfterPackageCreation(s, f, v)
        nothingSelected = false
        shown()
    }

    // The selected version fills the form.
    function fillForm() {
        if (nothingSelected || !versionSelected)
            return
        var manufacturer = String(versionModelObject.manufacturer)
        protocol = manufacturer === PR.const_FWA_MANUFACTURER_TOVREK ? PR.const_FWA_PROTOCOL_MU3
                 : (Forms.indexIn(PR.const_FWA_PROTOCOLS, manufacturer) >= 0 ? manufacturer : protocol)
        rangeName = versionModelObject.seriesName
        fixtureText = versionModelObject.fixtureName
        versionText = versionModelObject.cloudVersionName
        firmwareFiles = versionModelObject.fwPath
        releaseNotesFile = versionModelObject.readmePath
        usbFile = versionModelObject.bankPath
        k7File = versionModelObject.pfwPath
        dateModified = versionModelObject.lastModified
        authorText = versionModelObject.authorName
        commentsText = versionModelObject.userComment
        deviceModelText = ""
        deviceModelEdited = false
        viaDmx = versionModelObject.canUpdateViaDmx
        viaNetwork = versionModelObject.canUpdateViaNetwork
    }

    // A protocol chosen by hand starts a new form for it.
    function protocolChosen(text) {
        protocol = text
        firmwareFiles = ""
        releaseNotesFile = ""
        usbFile = ""
        k7File = ""
        fixtureText = ""
        versionText = ""
        authorText = ""
        commentsText = ""
        viaDmx = text !== PR.const_FWA_PROTOCOL_FILE_ONLY && text !== PR.const_FWA_PROTOCOL_RDM
        if (text !== PR.const_FWA_PROTOCOL_RDM)
            viaNetwork = false
    }
    function setDeviceModelText(text) {
        deviceModelText = text
        deviceModelEdited = true
    }

    function clearAll() {
        protocol = PR.const_FWA_PROTOCOL_MU3
        firmwareFiles = ""
        releaseNotesFile = ""
        usbFile = ""
        k7File = ""
        rangeName = PR.const_ADMIN_RANGES[0]
        fixtureText = ""
        versionText = ""
        deviceModelText = ""
        deviceModelEdited = false
        versionModelObject.setDevModel([])
        bootMode = 0
        bootloaderId = ""
        authorText = ""
        dateModified = ""
        commentsText = ""
        viaDmx = true
        viaNetwork = false
        nothingSelected = true
        readMeText = ""
        closeAllDialogs()
    }

    function create() {
        closeAllDialogs()
        var boot = bootMode === 0 ? "0" : "1"
        var bootloader = protocol === PR.const_FWA_PROTOCOL_RDM ? bootloaderId : ""
        bootloaderId = ""
        var manufacturer = protocol === PR.const_FWA_PROTOCOL_MU3 ? PR.const_FWA_MANUFACTURER_TOVREK : protocol
        var hasBank = usbFile.trim() !== "" ? "1" : "0"
        var hasK7 = k7File.trim() !== "" ? "1" : "0"
        var models = currentDeviceModels()
        var fixture = fixtureText.trim()
        var version = versionText.trim()
        if (!xmlParse)
            return
        var key = xmlParse.createXMLAndCompressFile(rangeName, fixture, version, firmwareFiles, boot, manufacturer,
                                                    releaseNotesFile.trim(), usbFile.trim(), k7File.trim(), models,
                                                    bootloader, viaDmx, viaNetwork)
        Log.info("Package created", key)
        if (key === "") {
            showError(PR.const_FWA_CREATE_FAILED_HEAD, PR.const_FWA_CREATE_FAILED)
            return
        }
        handlerObject.uploadToLocal(key, authorText + " : " + commentsText, "/" + rangeName + "/" + fixture + "/" + version,
                                    boot, manufacturer, "0", hasBank, hasK7, viaDmx, viaNetwork, models)
    }

    function uploadKey() {
        return versionModelObject.seriesName + "_" + versionModelObject.fixtureName + "_"
               + versionModelObject.cloudVersionName + PR.const_FWA_SUFFIX
    }
    function uploadClicked() {
        if (!isHigh)
            return
        closeAllDialogs()
        statusDialog.dialogBoxContentChange(PR.const_FWA_NICK_UPLOAD_QUESTION, PR.const_ADMIN_DLG_UPLOAD_TITLE,
                                            PR.const_ADMIN_DLG_UPLOAD_MSG + handlerObject.quoted(uploadKey())
                                            + PR.const_ADMIN_DLG_QUESTION_END,
                                            true, false, true, false, false, false, "", "", false, false, false, false,
                                            false)
        statusDialog.okText = PR.const_ADMIN_DLG_UPLOAD_BUTTON
        statusDialog.cancelText = PR.const_ADMIN_DLG_CANCEL_BUTTON
        statusDialog.show()
    }
    function deleteClicked() {
        if (!isHigh)
            return
        closeAllDialogs()
        statusDialog.dialogBoxContentChange(PR.const_FWA_NICK_DELETE_QUESTION, "",
                                            PR.const_ADMIN_DLG_DELETE_MSG + handlerObject.quoted(versionModelObject.seriesName) + " "
                                            + handlerObject.quoted(versionModelObject.fixtureName) + " "
                                            + handlerObject.quoted(versionModelObject.cloudVersionName)
                                            + PR.const_ADMIN_DLG_DELETE_END,
                                            true, false, true, false, false, false, "", "", false, false, false, false,
                                            false)
        statusDialog.show()
    }

    // ------------------------------------------------------------ dialogs
    function resetDialogTexts() {
        statusDialog.okText = PR.const_OK
        statusDialog.cancelText = PR.const_CANCEL
    }
    function closeAllDialogs() {
        resetDialogTexts()
        if (statusDialog.visible)
            statusDialog.close()
        if (downloadQuestion.visible)
            downloadQuestion.close()
    }
    function notice(message) {
        closeAllDialogs()
        statusDialog.dialogBoxContentChange(PR.const_FWA_NICK_NOTICE, "", message, true, false, false, false, false,
                                            false, "", "", false, false, false, false, false)
        statusDialog.show()
    }
    function showError(head, message) {
        closeAllDialogs()
        statusDialog.dialogBoxContentChange(PR.const_ADMIN_NICK_ERROR, head, message, true, false, false, false, false,
                                            false, "", "", false, true, false, false, false)
        statusDialog.show()
    }
    function dialogAccepted() {
        var nickname = statusDialog.nickname
        closeAllDialogs()
        if (nickname === PR.const_FWA_NICK_UPLOAD_QUESTION) {
            statusDialog.dialogBoxContentChange(PR.const_ADMIN_NICK_UPLOADING, PR.const_ADMIN_DLG_UPLOADING, "", false,
                                                false, false, false, false, false, "", "", true, false, false, false,
                                                true)
            statusDialog.show()
            handlerObject.uploadFirmwareFile(uploadKey())
        } else if (nickname === PR.const_FWA_NICK_DELETE_QUESTION) {
            deleteRequested = true
            handlerObject.deleteFromCloud(versionModelObject.fileName)
        }
    }
    function dialogCancelled() { closeAllDialogs() }
    function refreshDownloadDialog() {
        var source = versionModelObject.fileSource
        if (!nothingSelected && (source === Enums.CLOUD || source === Enums.DELETED)) {
            downloadQuestion.dialogBoxContentChange(PR.const_FWA_NICK_DOWNLOAD, "", PR.const_FWA_NOT_DOWNLOADED, false,
                                                    false, false, false, false, false, "", "", false, false, false,
                                                    false, false)
            downloadQuestion.showDownload = true
            if (!downloadQuestion.visible)
                downloadQuestion.show()
        } else if (downloadQuestion.visible) {
            downloadQuestion.close()
        }
    }
    function download() {
        if (cloudSync)
            cloudSync.forceManualDownload(versionModelObject.fileName)
        downloadQuestion.close()
    }

    // ------------------------------------------------------------ search and visibility
    function searchActive() { return controller && controller.searchObj ? controller.searchObj.isSearchActive() : false }
    function performSearch(text) {
        if (!controller || !controller.searchObj)
            return
        controller.searchObj.performSearchFilterOperation(text)
        refreshModels(true)
        refreshReleaseNotes()
    }
    onVisibleChanged: {
        if (visible) {
            clearAll()
            if (!cloudSync || cloudSync.hasFwSynced !== true) {
                refreshModels()
                refreshReleaseNotes()
            }
        } else if (searchActive()) {
            if (searchText.text === "")
                performSearch("")
            else
                searchText.text = ""
        }
    }

    // ------------------------------------------------------------ handler and controller
    FWcloudHandler {
        id: handlerObject
        onUploadFinished: {
            if (page.fwFiles) page.fwFiles.updateCloudModel()
            page.refreshModels()
            page.notice(PR.const_ADMIN_DLG_UPLOADED)
        }
        onDeleteFinished: {
            if (page.fwFiles) page.fwFiles.updateCloudModel()
            page.refreshModels()
            page.notice(PR.const_ADMIN_DLG_DELETED)
        }
        onLocalUpdateFinished: {
            if (page.fwFiles) {
                page.fwFiles.updateCloudModel()
                page.fwFiles.setNewPackageIndex()
                page.selectNewPackage(page.fwFiles.newPackageSeriesIndex, page.fwFiles.newPackageFixtureIndex,
                                      page.fwFiles.newPackageVersionIndex)
            }
            page.notice(PR.const_ADMIN_DLG_CREATED)
        }
        // a failure that still changed the library: the lists show what is there now
        onFailedAfterChange: {
            if (page.fwFiles) page.fwFiles.updateCloudModel()
            page.refreshModels()
        }
        onError: function(head, msg) { page.showError(head, msg) }
    }
    Connections {
        target: page.versionModel
        // the last announcement of every version step: the details are complete
        function onManufacturerChanged() { page.fillForm() }
        function onBootModeChanged(bootMode) { if (!page.nothingSelected) page.bootMode = bootMode !== 0 ? 1 : 0 }
    }
    Connections {
        target: page.controller
        function onFirmwareListUpdated() {
            if (page.searchActive() && page.deleteRequested)
                page.performSearch(page.searchField.text)
            page.deleteRequested = false
            page.refreshModels()
            page.refreshReleaseNotes()
        }
        function onBootloaderModelIdChanged(id) {
            if (!page.nothingSelected)
                page.bootloaderId = String(id).replace("0x", "")
        }
    }
    // a delete was asked for: the list update it causes repeats an active search first
    property bool deleteRequested: false
    // the controller reported a failure since the last end of an export of all GDTF files
    property bool gdtfExportFailed: false
    Connections {
        target: page.controller
        enabled: page.visible
        function onFwFileSourceUpdated(series, fixture, version, src) {
            if (series === page.versionModel.seriesName && fixture === page.versionModel.fixtureName
                    && version === page.versionModel.cloudVersionName)
                page.versionModel.updateFileSource(series, fixture, version, src)
            else
                page.versionModel.updateList()
        }
        function onSetReadMe(readMe, isMarkDownFormat) {
            var own = page.readMeAwaited
            page.readMeAwaited = false
            if (page.nothingSelected)
                return
            page.readMeText = readMe
            page.readMeIsMarkdown = isMarkDownFormat
            page.refreshDownloadDialog()
            if (own)
                page.fileListsRead()
        }
        function onDeviceStatus(status) {
            if (!page.settings)
                return
            if (status === 0)
                page.settings.set_USBSTS(false)
            else if (status === 1)
                page.settings.set_USBSTS(true)
        }
        // The export of all GDTF files, started on the GDTF page, may end while this
        // page shows: its end says whether every file went, and a failure reported
        // while it runs (the frame shows it) leaves out the success as well; one of
        // other work, told before, is not the export's.
        function onError(text) {
            if (page.controller.gdtfExportRunning)
                page.gdtfExportFailed = true
        }
        function onAllFilesExported(exported) {
            if (exported && !page.gdtfExportFailed)
                page.notice(PR.const_FWA_ALL_EXPORTED)
            page.gdtfExportFailed = false
        }
    }

    // ------------------------------------------------------------ file pickers
    // Chosen files (file URLs) into a form field as local paths joined with ","; a
    // file whose name holds "," is refused, as it could not be split back.
    function chooseFiles(field, urls) {
        var joined = FileUrl.joinPaths(urls)
        if (joined === null) {
            showError(PR.const_ADMIN_COMMA_HEAD, PR.const_ADMIN_COMMA_MSG)
            return
        }
        if (field === "firmware")
            firmwareFiles = joined
        else if (field === "readme")
            releaseNotesFile = joined
        else if (field === "usb")
            usbFile = joined
        else if (field === "k7")
            k7File = joined
    }
    FileDialog {
        id: firmwareDialog
        title: PR.const_FWA_DLG_FIRMWARE
        fileMode: FileDialog.OpenFiles
        nameFilters: PR.const_FWA_FILTER_FIRMWARE
        onAccepted: page.chooseFiles("firmware", firmwareDialog.selectedFiles)
    }
    FileDialog {
        id: readmeDialog
        title: PR.const_FWA_DLG_README
        fileMode: FileDialog.OpenFile
        nameFilters: PR.const_FWA_FILTER_README
        onAccepted: page.chooseFiles("readme", [readmeDialog.selectedFile])
    }
    FileDialog {
        id: usbDialog
        title: PR.const_FWA_DLG_USB
        fileMode: FileDialog.OpenFile
        nameFilters: PR.const_FWA_FILTER_USB
        onAccepted: page.chooseFiles("usb", [usbDialog.selectedFile])
    }
    FileDialog {
        id: k7Dialog
        title: PR.const_FWA_DLG_K7
        fileMode: FileDialog.OpenFile
        nameFilters: PR.const_FWA_FILTER_K7
        onAccepted: page.chooseFiles("k7", [k7Dialog.selectedFile])
    }

    // ------------------------------------------------------------ layout
    Row {
        id: searchBar
        x: page.dpX(16)
        y: page.dpY(8)
        height: page.dpY(PR.const_PF_SEARCH_HEIGHT)
        spacing: page.dpX(8)
        TovrekTitleLabel {
            id: searchLabel
            height: parent.height
            lbl_text: PR.const_ADMIN_SEARCH
        }
        TovrekTextField {
            id: searchText
            objectName: "fwaSearchField"
            width: page.width * 0.45 - searchLabel.width
            height: parent.height
            enabled: !(page.cfg && page.cfg.isFwUploading)
            onTextChangedSig: function(text) { page.performSearch(text) }
        }
    }

    Row {
        id: listArea
        anchors.left: parent.left
        anchors.leftMargin: page.dpX(16)
        anchors.top: searchBar.bottom
        anchors.topMargin: page.dpY(12)
        height: (page.height - footer.height) * 0.5
        width: page.width * 0.45
        TovrekListPanel {
            objectName: "fwaSeriesList"
            emptyText: searchText.text !== "" ? PR.const_ADMIN_LIST_NO_MATCH : PR.const_ADMIN_LIST_EMPTY
            width: listArea.width / 3
            height: listArea.height
            headerText: PR.const_ADMIN_RANGE_HEADER
            model: page.seriesModel
            delegate: TovrekFixtureButton {
                required property int index
                required property var model
                width: ListView.view ? ListView.view.width : 0
                height: page.dpY(PR.const_ADMIN_ROW_HEIGHT)
                lbl_text: model.SeriesName
                isCurrentIndex: !page.nothingSelected && index === page.versionModel.cloudSeriesIndex
                onClickedList: page.seriesClicked(index)
            }
        }
        TovrekListPanel {
            objectName: "fwaFixtureList"
            width: listArea.width / 3
            height: listArea.height
            headerText: PR.const_ADMIN_PRODUCT_HEADER
            model: page.fixtureModel
            delegate: TovrekFixtureButton {
                required property int index
                required property var model
                width: ListView.view ? ListView.view.width : 0
                height: page.dpY(PR.const_ADMIN_ROW_HEIGHT)
                lbl_text: model.FixtureName
                isCurrentIndex: !page.nothingSelected && index === page.versionModel.cloudFixtureIndex
                onClickedList: page.fixtureClicked(index)
            }
        }
        TovrekListPanel {
            id: versionPanel
            objectName: "fwaVersionList"
            width: listArea.width / 3
            height: listArea.height
            headerText: PR.const_ADMIN_VERSION_HEADER
            model: page.versionModel
            delegate: TovrekFixtureButton {
                required property int index
                required property var model
                width: ListView.view ? ListView.view.width : 0
                height: page.dpY(PR.const_ADMIN_ROW_HEIGHT)
                lbl_text: model.VersionName
                lcl_pic: model.FileSrc === Enums.LOCAL ? PR.const_IMG_PF_LOCAL : ""
                isCurrentIndex: !page.nothingSelected && index === page.versionModel.cloudVersionIndex
                onClickedList: page.versionClicked(index)
            }
        }
    }

    Flickable {
        id: formArea
        objectName: "fwaForm"
        anchors.left: listArea.right
        anchors.leftMargin: page.dpX(16)
        anchors.right: actionArea.left
        anchors.rightMargin: page.dpX(16)
        anchors.top: searchBar.top
        anchors.bottom: notesArea.top
        anchors.bottomMargin: page.dpY(8)
        clip: true
        contentHeight: form.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: TovrekScrollbar { id: formBar; objectName: "fwaFormBar" }

        Column {
            id: form
            // beside the scroll bar when the form is taller than its area: the bar would
            // cover the browse buttons and the choice boxes' arrows at the right
            width: formArea.width - (formBar.size < 1.0 ? formBar.width : 0)
            spacing: page.dpY(4)

            AdminFormRow {
                label: PR.const_FWA_PROTOCOL
                ComboBox {
                    objectName: "fwaProtocol"
                    width: parent.width
                    height: parent.height
                    model: PR.const_FWA_PROTOCOLS
                    currentIndex: Math.max(0, Forms.indexIn(PR.const_FWA_PROTOCOLS, page.protocol))
                    onActivated: function(index) { page.protocolChosen(PR.const_FWA_PROTOCOLS[index]) }
                }
            }
            AdminFileRow {
                objectName: "fwaFirmwareRow"
                label: PR.const_FWA_FIRMWARE_FILE
                text: page.firmwareFiles
                browseEnabled: page.protocol !== PR.const_FWA_PROTOCOL_FILE_ONLY
                onBrowseClicked: page.firmwareFileDialog.open()
            }
            // one box a row: side by side they run past a narrow form column
            AdminFormRow {
                label: ""
                TovrekCheckBox {
                    objectName: "fwaViaDmx"
                    text: PR.const_FWA_VIA_DMX
                    enabled: page.protocol === PR.const_FWA_PROTOCOL_RDM
                    checked: page.viaDmx
                    onToggled: page.viaDmx = checked
                }
            }
            AdminFormRow {
                label: ""
                TovrekCheckBox {
                    objectName: "fwaViaNetwork"
                    text: PR.const_FWA_VIA_NETWORK
                    enabled: page.protocol === PR.const_FWA_PROTOCOL_RDM
                    checked: page.viaNetwork
                    onToggled: page.viaNetwork = checked
                }
            }
            AdminFileRow {
                objectName: "fwaReadmeRow"
                label: PR.const_ADMIN_RELEASE_NOTES
                text: page.releaseNotesFile
                onBrowseClicked: page.readmeFileDialog.open()
            }
            AdminFileRow {
                objectName: "fwaUsbRow"
                label: PR.const_FWA_USB_FILE
                text: page.usbFile
                browseEnabled: Forms.indexIn([PR.const_FWA_PROTOCOL_RDM, PR.const_FWA_PROTOCOL_MU3, "ZID",
                                              PR.const_FWA_PROTOCOL_FILE_ONLY], page.protocol) >= 0
                onBrowseClicked: page.usbFileDialog.open()
            }
            AdminFileRow {
                objectName: "fwaK7Row"
                label: PR.const_FWA_K7_FILE
                text: page.k7File
                browseEnabled: page.protocol === PR.const_FWA_PROTOCOL_RDM || page.protocol === PR.const_FWA_PROTOCOL_FILE_ONLY
                onBrowseClicked: page.k7FileDialog.open()
            }
            AdminFormRow {
                label: PR.const_FWA_RANGE
                ComboBox {
                    objectName: "fwaRange"
                    width: parent.width
                    height: parent.height
                    model: PR.const_ADMIN_RANGES
                    currentIndex: Forms.indexIn(PR.const_ADMIN_RANGES, page.rangeName)
                    displayText: page.rangeName
                    onActivated: function(index) { page.rangeName = PR.const_ADMIN_RANGES[index] }
                }
            }
            AdminTextRow {
                objectName: "fwaFixture"
                label: PR.const_FWA_FIXTURE
                placeholder: PR.const_FWA_FIXTURE_HINT
                text: page.fixtureText
                refused: PR.const_ADMIN_REFUSED_NAME_CHARS
                onEdited: function(text) { page.fixtureText = text }
            }
            AdminTextRow {
                objectName: "fwaVersion"
                label: PR.const_FWA_VERSION
                text: page.versionText
                maximumLength: PR.const_FWA_VERSION_MAX
                refused: PR.const_ADMIN_REFUSED_NAME_CHARS
                onEdited: function(text) { page.versionText = text }
            }
            AdminTextRow {
                objectName: "fwaDeviceModel"
                label: PR.const_FWA_DEVICE_MODEL
                text: page.deviceModelEdited ? page.deviceModelText : Forms.textFromIds(page.currentDeviceModels())
                placeholder: "0x0101,0x0202"
                pattern: /^(0x[0-9A-Fa-f]{0,4}(,\s*)?)*$/
                onEdited: function(text) { page.setDeviceModelText(text) }
            }
            AdminFormRow {
                label: PR.const_FWA_BOOTMODE
                visible: page.protocol === PR.const_FWA_PROTOCOL_MU3 || page.protocol === PR.const_FWA_MANUFACTURER_TOVREK
                ComboBox {
                    objectName: "fwaBootMode"
                    width: parent.width
                    height: parent.height
                    model: PR.const_FWA_BOOTMODES
                    currentIndex: page.bootMode
                    onActivated: function(index) { page.bootMode = index }
                }
            }
            AdminTextRow {
                objectName: "fwaBootloaderId"
                label: PR.const_FWA_BOOT_DEVICE_MODEL
                visible: page.protocol === PR.const_FWA_PROTOCOL_RDM
                prefix: "0x"
                text: page.bootloaderId
                pattern: /^[0-9A-Fa-f]{0,4}$/
                onEdited: function(text) { page.bootloaderId = text }
            }
            AdminTextRow {
                objectName: "fwaAuthor"
                label: PR.const_FWA_AUTHOR
                text: page.authorText
                maximumLength: PR.const_FWA_AUTHOR_MAX
                refused: PR.const_ADMIN_REFUSED_CHARS
                onEdited: function(text) { page.authorText = text }
            }
            AdminTextRow {
                objectName: "fwaDate"
                label: PR.const_FWA_DATE
                text: page.dateModified
                readOnly: true
            }
            AdminTextRow {
                objectName: "fwaFileName"
                label: PR.const_FWA_FILE_NAME
                text: page.packageName
                readOnly: true
            }
            AdminTextRow {
                objectName: "fwaComments"
                label: PR.const_FWA_COMMENTS
                text: page.commentsText
                onEdited: function(text) { page.commentsText = text }
            }
            Row {
                spacing: page.dpX(10)
                TovrekButton {
                    objectName: "fwaCreateButton"
                    lbl_text: PR.const_ADMIN_CREATE
                    enabled: page.createEnabled
                    opacity: enabled ? 1.0 : 0.5
                    onClickedList: page.create()
                }
                TovrekButton {
                    objectName: "fwaClearButton"
                    lbl_text: PR.const_ADMIN_CLEAR_ALL
                    onClickedList: page.clearAll()
                }
            }
        }
    }

    Column {
        id: actionArea
        anchors.right: parent.right
        anchors.rightMargin: page.dpX(16)
        anchors.top: searchBar.top
        anchors.bottom: notesArea.top
        anchors.bottomMargin: page.dpY(8)
        width: page.width * 0.2
        spacing: page.dpY(8)
        Rectangle {
            width: parent.width
            height: page.dpY(110)
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            TovrekTitleLabel { x: page.dpX(10); y: page.dpY(4); lbl_text: PR.const_ADMIN_ACTIONS }
            Column {
                anchors.centerIn: parent
                width: parent.width * 0.8
                spacing: page.dpY(10)
                TovrekButton {
                    objectName: "fwaUploadButton"
                    width: parent.width
                    lbl_text: PR.const_ADMIN_UPLOAD
                    toolText: page.isLow ? PR.const_ADMIN_NEED_HIGH : lbl_text
                    enabled: page.uploadEnabled
                    opacity: enabled ? 1.0 : 0.5
                    onClickedList: page.uploadClicked()
                }
                TovrekButton {
                    objectName: "fwaDeleteButton"
                    width: parent.width
                    lbl_text: PR.const_ADMIN_DELETE
                    toolText: page.isLow ? PR.const_ADMIN_NEED_HIGH : lbl_text
                    enabled: page.deleteEnabled
                    opacity: enabled ? 1.0 : 0.5
                    onClickedList: page.deleteClicked()
                }
            }
        }
        Rectangle {
            id: statusBox
            width: parent.width
            height: parent.height - page.dpY(118)
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            TovrekTitleLabel { x: page.dpX(10); y: page.dpY(4); lbl_text: PR.const_ADMIN_STATUS }
            TovrekDialog {
                id: downloadQuestion
                objectName: "fwaDownloadDialog"
                parent: statusBox
                anchors.centerIn: parent
                width: statusBox.width * 0.9
                modal: false
                globalConfig: page.cfg
                isCloudSyncing: (page.cfg !== null && page.cfg.isCloudSyncing === true)
                                || !page.cloudSync
                onOkButtonPressed: page.download()
            }
            TovrekDialog {
                id: statusDialog
                objectName: "fwaDialog"
                parent: statusBox
                anchors.centerIn: parent
                width: statusBox.width * 0.9
                modal: false
                globalConfig: page.cfg
                onOkButtonPressed: page.dialogAccepted()
                onCancelButtonPressed: page.dialogCancelled()
            }
        }
    }

    Item {
        id: notesArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        anchors.margins: page.dpX(16)
        height: (page.height - footer.height) * 0.3
        TovrekTitleLabel { id: notesTitle; lbl_text: PR.const_ADMIN_RELEASE_NOTES }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: notesTitle.bottom
            anchors.bottom: parent.bottom
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            Flickable {
                id: notesView
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                contentHeight: notesText.height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: TovrekScrollbar {}
                Text {
                    id: notesText
                    objectName: "fwaReleaseNotes"
                    width: notesView.width
                    padding: page.dpX(6)
                    wrapMode: Text.Wrap
                    text: page.readMeText
                    textFormat: page.readMeIsMarkdown ? Text.MarkdownText : Text.PlainText
                    color: ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: page.dpX(PR.const_PF_NOTES_FONT)
                }
            }
        }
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
