import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import CloudPFRangeModel 1.0
import CloudPFProductModel 1.0
import CloudPFComponentModel 1.0
import PFcloudHandler 1.0
import FileSource 1.0
import Quarvo.theme 1.0
import "../Components"
import "../Components/FileUrl.js" as FileUrl
import "../Views/Admin"
import "../Views/Admin/AdminForms.js" as Forms
import "../../other/QuarvoConst.js" as PR
import "../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The parts-finder administration page: the parts-finder library as three linked
// lists, a form that creates a package from chosen files, the cloud upload and delete
// and the download of a package that is only in the cloud. Each visit starts with a
// cleared form and no highlighted row (the "highlight switch"), so the form serves a
// new package until a row is clicked.
Rectangle {
    id: page
    objectName: "partsFinderAdminPage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_PF_ADMIN
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    readonly property var pfController: cfg ? cfg.ctxPfController : null
    readonly property var pfFiles: cfg ? cfg.ctxPfFilehandler : null
    readonly property var xmlParse: cfg ? cfg.ctxXmlParse : null
    readonly property var cloudSync: cfg ? cfg.ctxSyncWithCloud : null

    readonly property alias rangeModel: rangeModelObject
    readonly property alias productModel: productModelObject
    readonly property alias componentModel: componentModelObject
    readonly property alias handler: handlerObject
    readonly property alias dialog: statusDialog
    readonly property alias downloadDialog: downloadQuestion
    readonly property alias searchField: searchText
    readonly property alias readmeFileDialog: readmeDialog
    readonly property alias payloadFileDialog: payloadDialog

    // while on, nothing is highlighted, the form does not follow the lists and the
    // cloud actions are off
    property bool removeListViewHighting: false

    // the form
    property string rangeName: PR.const_ADMIN_RANGES[0]
    property string fixtureText: ""
    property string componentText: ""
    property string deviceModelText: ""
    property bool deviceModelEdited: false
    property var shownDeviceModels: []
    property string releaseNotesFile: ""
    property string payloadFiles: ""
    property string authorText: ""
    property string dateModified: ""
    property string commentsText: ""
    readonly property string packageName: rangeName + "_" + fixtureText + "_" + componentText

    property string readMeText: ""
    property bool readMeIsMarkdown: false
    readonly property int componentRows: componentCount.count
    readonly property int selectedSource: componentModelObject.fileSource

    readonly property bool createEnabled: Forms.nameAccepted(fixtureText, PR.const_ADMIN_REFUSED_NAME_CHARS)
                                          && Forms.nameAccepted(componentText, PR.const_ADMIN_REFUSED_NAME_CHARS)
                                          && releaseNotesFile !== "" && payloadFiles !== ""
                                          && authorText.trim() !== "" && commentsText.trim() !== ""
    readonly property bool uploadEnabled: !removeListViewHighting && componentRows > 0 && selectedSource === Enums.LOCAL
    readonly property bool deleteEnabled: !removeListViewHighting && componentRows > 0

    color: ThemeHandler.pallete_color2

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }

    // ------------------------------------------------------------ the lists
    CloudPFRangeModel { id: rangeModelObject }
    CloudPFProductModel { id: productModelObject }
    CloudPFComponentModel { id: componentModelObject }
    AdminRowCount { id: componentCount; model: componentModelObject }

    function refreshView(search) {
        rangeModelObject.refreshCloudRangeView(search === true)
        productModelObject.refreshCloudProductView(search === true)
        componentModelObject.refreshCloudComponentView(search === true)
    }
    function refreshInfo() {
        if (pfController)
            pfController.showReadMe("/" + componentModelObject.filePath, componentModelObject.fileSource)
    }
    function refreshCloudView() {
        if (pfFiles)
            pfFiles.updateCloudModel()
        refreshView()
    }
    function rangeClicked(row) {
        removeListViewHighting = false
        rangeModelObject.setCloudRangeIndex(row)
        productModelObject.setCloudRangeIndex(row, false)
        componentModelObject.setCloudRangeIndex(row)
        followModel()
        refreshInfo()
    }
    function productClicked(row) {
        removeListViewHighting = false
        productModelObject.setCloudProductIndex(row)
        componentModelObject.setCloudProductIndex(row, false)
        followModel()
        refreshInfo()
    }
    function componentClicked(row) {
        removeListViewHighting = false
        componentModelObject.setCloudComponentIndex(row)
        followModel()
        refreshInfo()
    }
    function searchActive() {
        return pfFiles && pfFiles.searchEngine ? pfFiles.searchEngine.isSearchActive() : false
    }
    function performSearch(text) {
        if (pfFiles && pfFiles.searchEngine)
            pfFiles.searchEngine.performSearchFilterOperation(text)
        refreshView(true)
        refreshInfo()
    }

    // The form takes the component model's values (not while the switch is on).
    function followModel() {
        if (removeListViewHighting)
            return
        var index = Forms.indexIn(PR.const_ADMIN_RANGES, componentModelObject.rangeName)
        rangeName = index >= 0 ? PR.const_ADMIN_RANGES[index] : componentModelObject.rangeName
        fixtureText = componentModelObject.productName
        componentText = componentModelObject.componentName
        shownDeviceModels = componentModelObject.devModelID
        if (shownDeviceModels.length === 0) {
            deviceModelText = ""
            deviceModelEdited = false
        }
        releaseNotesFile = componentModelObject.readMePath
        payloadFiles = componentModelObject.payloadPath
        authorText = componentModelObject.author
        dateModified = componentModelObject.lastModified
        commentsText = componentModelObject.comment
    }
    // What typing into the device model editor does.
    function setDeviceModelText(text) {
        deviceModelText = text
        deviceModelEdited = true
    }
    function shownIdsText() {
        return deviceModelEdited ? deviceModelText : Forms.textFromIds(shownDeviceModels)
    }

    // ------------------------------------------------------------ actions
    function closeAllDialogs() {
        statusDialog.okText = PR.const_OK
        statusDialog.cancelText = PR.const_CANCEL
        if (statusDialog.visible)
            statusDialog.close()
        if (downloadQuestion.visible)
            downloadQuestion.close()
    }
    function clearForm() {
        componentModelObject.clearAllData()
        removeListViewHighting = true
        rangeName = PR.const_ADMIN_RANGES[0]
        fixtureText = ""
        componentText = ""
        deviceModelText = ""
        deviceModelEdited = false
        shownDeviceModels = []
        releaseNotesFile = ""
        payloadFiles = ""
        authorText = ""
        dateModified = ""
        commentsText = ""
        readMeText = ""
        closeAllDialogs()
    }
    function create() {
        var fixture = fixtureText.trim()
        var component = componentText.trim()
        var ids
        if (pfController && pfController.isProductAlreadyExist(rangeName, fixture)) {
            ids = pfController.getDeviceModeIdForSelectedProduct()
            if (ids.length === 0) {
                deviceModelText = ""
                deviceModelEdited = false
            }
        } else {
            ids = deviceModelEdited ? Forms.idsFromText(deviceModelText) : shownDeviceModels
        }
        var authorAndComment = authorText.trim() + " : " + commentsText.trim()
        var entryPath = "/" + rangeName + "/" + fixture + "/" + component
        var types = Forms.payloadTypes(payloadFiles)
        var key = rangeName + "_" + fixture + "_" + component + PR.const_PFA_SUFFIX
        if (handlerObject.checkIfSamePartsFinderExistAlready(key)) {
            Log.info(PR.const_PFA_LOG_EXISTS)
            // nothing is made: the administrator reads why, and the package stays as it is
            showError(PR.const_FWA_CREATE_FAILED_HEAD, PR.const_PFA_EXISTS + key)
            return
        }
        if (!xmlParse)
            return
        var fileName = xmlParse.partsFinder_createXMLAndCompressPackage(rangeName, fixture, component, ids,
                                                                         releaseNotesFile, payloadFiles,
                                                                         authorAndComment)
        handlerObject.uploadToLocal(fileName, entryPath, authorAndComment, ids, types)
    }
    function uploadKey() {
        return componentModelObject.rangeName + "_" + componentModelObject.productName + "_"
               + componentModelObject.componentName + PR.const_PFA_SUFFIX
    }
    function uploadClicked() {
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
        closeAllDialogs()
        statusDialog.dialogBoxContentChange(PR.const_PFA_NICK_DELETE_QUESTION, "",
                                            PR.const_ADMIN_DLG_DELETE_MSG + handlerObject.quoted(componentModelObject.rangeName) + " "
                                            + handlerObject.quoted(componentModelObject.productName) + " "
                                            + handlerObject.quoted(componentModelObject.componentName)
                                            + PR.const_ADMIN_DLG_DELETE_END,
                                            true, false, true, false, false, false, "", "", false, false, false, false,
                                            false)
        statusDialog.show()
    }
    function dialogAccepted() {
        var nickname = statusDialog.nickname
        closeAllDialogs()
        if (nickname === PR.const_FWA_NICK_UPLOAD_QUESTION) {
            statusDialog.dialogBoxContentChange(PR.const_ADMIN_NICK_UPLOADING, PR.const_ADMIN_DLG_UPLOADING, "", false,
                                                false, false, false, false, false, "", "", true, false, false, false,
                                                false)
            statusDialog.show()
            handlerObject.uploadToCloud(uploadKey())
        } else if (nickname === PR.const_PFA_NICK_DELETE_QUESTION) {
            handlerObject.deletePartsFinderFile(componentModelObject.fileName)
        }
    }
    function notice(message) {
        closeAllDialogs()
        statusDialog.dialogBoxContentChange("", "", message, true, false, false, false, false, false, "", "", false,
                                            false, false, false, false)
        statusDialog.show()
    }
    function showError(head, message) {
        closeAllDialogs()
        statusDialog.dialogBoxContentChange(PR.const_ADMIN_NICK_ERROR, head, message, true, false, false, false, false,
                                            false, "", "", false, true, false, false, false)
        statusDialog.show()
    }
    function downloadQuestionAsked() {
        var source = componentModelObject.fileSource
        if (source === Enums.CLOUD || source === Enums.DELETED) {
            downloadQuestion.dialogBoxContentChange(PR.const_PFA_NICK_DOWNLOAD, "", PR.const_PFA_NOT_DOWNLOADED, false,
                                                    false, false, false, false, false, "", "", false, false, false,
                                                    false, false)
            downloadQuestion.showDownload = true
            if (!downloadQuestion.visible)
                downloadQuestion.show()
        } else {
            closeAllDialogs()
        }
    }
    function download() {
        if (cloudSync)
            cloudSync.forceManualDownload(componentModelObject.fileName)
        downloadQuestion.close()
    }
    // Chosen files (file URLs) into a form field as local paths joined with ","; a
    // file whose name holds "," is refused, as it could not be split back.
    function chooseFiles(field, urls) {
        var joined = FileUrl.joinPaths(urls)
        if (joined === null) {
            showError(PR.const_ADMIN_COMMA_HEAD, PR.const_ADMIN_COMMA_MSG)
            return
        }
        if (field === "payload") {
            payloadFiles = joined
            return
        }
        releaseNotesFile = joined
        if (pfController)
            pfController.showReadMe(releaseNotesFile, componentModelObject.fileSource, true)
    }

    Component.onCompleted: followModel()
    onVisibleChanged: {
        if (visible) {
            clearForm()
            if (!cloudSync || cloudSync.hasPfSynced !== true) {
                refreshView()
                refreshInfo()
            }
        } else if (searchActive()) {
            if (searchText.text === "")
                performSearch("")
            else
                searchText.text = ""
        }
    }

    // ------------------------------------------------------------ handler and controller
    PFcloudHandler {
        id: handlerObject
        onLocalUpdateFinished: {
            if (page.pfFiles) {
                page.pfFiles.updateCloudModel()
                page.pfFiles.setNewPackageIndex()
                var r = page.pfFiles.newPackageRangeIndex
                var p = page.pfFiles.newPackageProductIndex
                var c = page.pfFiles.newPackageComponentIndex
                page.rangeModel.refreshCloudRangeViewAfterPackageCreation(r)
                page.productModel.refreshCloudProductViewAfterPackageCreation(r, p)
                page.componentModel.refreshCloudComponentViewAfterPackageCreation(r, p, c)
            }
            page.notice(PR.const_ADMIN_DLG_CREATED)
        }
        onDeleteFinished: {
            page.refreshCloudView()
            page.notice(PR.const_ADMIN_DLG_DELETED)
        }
        onUploadFinished: {
            page.refreshCloudView()
            page.notice(PR.const_ADMIN_DLG_UPLOADED)
        }
        // a failure that still changed the library: the lists show what is there now
        onFailedAfterChange: page.refreshCloudView()
        // a failed upload would otherwise leave "Upload In Progress" for good
        onError: function(head, msg) { page.showError(head, msg) }
    }
    Connections {
        target: page.componentModel
        function onRangeNameChanged() { page.followModel() }
        function onProductNameChanged() { page.followModel() }
        function onComponentNameChanged() { page.followModel() }
        function onDevModelIDChanged() { page.followModel() }
        function onReadMePathChanged() { page.followModel() }
        function onPayloadPathChanged() { page.followModel() }
        function onAuthorChanged() { page.followModel() }
        function onCommentChanged() { page.followModel() }
        function onLastModifiedChanged() { page.followModel() }
    }
    Connections {
        target: page.pfController
        function onPartsFinderListUpdated() {
            page.refreshView()
            page.refreshInfo()
        }
    }
    Connections {
        target: page.pfController
        enabled: page.visible
        function onPartsFinderListUpdated() {
            page.refreshView()
            page.refreshInfo()
        }
        function onPfFileSourceUpdated(rangeName, productName, componentName, src) {
            var model = page.componentModel
            if (model.rangeName === rangeName && model.productName === productName
                    && model.componentName === componentName) {
                model.updateFileSource(rangeName, productName, componentName, src)
                model.refreshCloudComponentView()
                page.refreshInfo()
            } else {
                model.updateList()
            }
        }
        function onRefreshView() { page.refreshView() }
        function onSetReadMe(readMe, isMarkDownFormat) {
            if (page.removeListViewHighting)
                return
            page.readMeText = readMe
            page.readMeIsMarkdown = isMarkDownFormat
            page.downloadQuestionAsked()
        }
    }

    FileDialog {
        id: readmeDialog
        title: PR.const_PFA_DLG_README
        fileMode: FileDialog.OpenFile
        nameFilters: PR.const_PFA_FILTER_README
        onAccepted: page.chooseFiles("readme", [readmeDialog.selectedFile])
    }
    FileDialog {
        id: payloadDialog
        title: PR.const_PFA_DLG_PAYLOAD
        fileMode: FileDialog.OpenFiles
        nameFilters: PR.const_PFA_FILTER_PAYLOAD
        onAccepted: page.chooseFiles("payload", payloadDialog.selectedFiles)
    }

    // ------------------------------------------------------------ layout
    Row {
        id: searchBar
        x: page.dpX(16)
        y: page.dpY(8)
        height: page.dpY(PR.const_PF_SEARCH_HEIGHT)
        spacing: page.dpX(8)
        TovrekTitleLabel { id: searchLabel; height: parent.height; lbl_text: PR.const_ADMIN_SEARCH }
        TovrekTextField {
            id: searchText
            objectName: "pfaSearchField"
            width: page.width * 0.45 - searchLabel.width
            height: parent.height
            enabled: !(page.cfg && page.cfg.isFwUploading)
            onTextChangedSig: function(text) { page.performSearch(text) }
            Component.onCompleted: page.performSearch(text)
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
            objectName: "pfaRangeList"
            emptyText: searchText.text !== "" ? PR.const_ADMIN_LIST_NO_MATCH : PR.const_ADMIN_LIST_EMPTY
            width: listArea.width / 3
            height: listArea.height
            headerText: PR.const_ADMIN_RANGE_HEADER
            model: page.rangeModel
            delegate: TovrekFixtureButton {
                required property int index
                required property var model
                width: ListView.view ? ListView.view.width : 0
                height: page.dpY(PR.const_ADMIN_ROW_HEIGHT)
                lbl_text: model.RangeName
                isCurrentIndex: !page.removeListViewHighting && index === page.componentModel.cloudRangeIndex
                onClickedList: page.rangeClicked(index)
            }
        }
        TovrekListPanel {
            objectName: "pfaProductList"
            width: listArea.width / 3
            height: listArea.height
            headerText: PR.const_ADMIN_PRODUCT_HEADER
            model: page.productModel
            delegate: TovrekFixtureButton {
                required property int index
                required property var model
                width: ListView.view ? ListView.view.width : 0
                height: page.dpY(PR.const_ADMIN_ROW_HEIGHT)
                lbl_text: model.ProductName
                isCurrentIndex: !page.removeListViewHighting && index === page.componentModel.cloudProductIndex
                onClickedList: page.productClicked(index)
            }
        }
        TovrekListPanel {
            id: componentPanel
            objectName: "pfaComponentList"
            width: listArea.width / 3
            height: listArea.height
            headerText: PR.const_ADMIN_COMPONENT_HEADER
            model: page.componentModel
            delegate: TovrekFixtureButton {
                required property int index
                required property var model
                width: ListView.view ? ListView.view.width : 0
                height: page.dpY(PR.const_ADMIN_ROW_HEIGHT)
                lbl_text: model.ComponentName
                lcl_pic: model.FileSrc === Enums.LOCAL ? PR.const_IMG_PF_LOCAL : ""
                isCurrentIndex: !page.removeListViewHighting && index === page.componentModel.cloudComponentIndex
                onClickedList: page.componentClicked(index)
            }
        }
    }

    Flickable {
        id: formArea
        objectName: "pfaForm"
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
        ScrollBar.vertical: TovrekScrollbar {}
        Column {
            id: form
            width: formArea.width
            spacing: page.dpY(4)
            AdminFormRow {
                label: PR.const_FWA_RANGE
                ComboBox {
                    objectName: "pfaRange"
                    width: parent.width
                    height: parent.height
                    model: PR.const_ADMIN_RANGES
                    currentIndex: Forms.indexIn(PR.const_ADMIN_RANGES, page.rangeName)
                    displayText: page.rangeName
                    onActivated: function(index) { page.rangeName = PR.const_ADMIN_RANGES[index] }
                }
            }
            AdminTextRow {
                objectName: "pfaFixture"
                label: PR.const_FWA_FIXTURE
                placeholder: PR.const_FWA_FIXTURE_HINT
                text: page.fixtureText
                refused: PR.const_ADMIN_REFUSED_NAME_CHARS
                onEdited: function(text) { page.fixtureText = text }
            }
            AdminTextRow {
                objectName: "pfaComponent"
                label: PR.const_PFA_COMPONENT
                placeholder: PR.const_PFA_COMPONENT_HINT
                text: page.componentText
                refused: PR.const_ADMIN_REFUSED_NAME_CHARS
                onEdited: function(text) { page.componentText = text }
            }
            AdminTextRow {
                id: deviceModelRow
                objectName: "pfaDeviceModel"
                label: PR.const_FWA_DEVICE_MODEL
                placeholder: "0x0101,0x0202"
                text: page.shownIdsText()
                pattern: /^(0x[0-9A-Fa-f]{0,4}(,\s*)?)*$/
                onEdited: function(text) { page.setDeviceModelText(text) }
            }
            AdminFileRow {
                objectName: "pfaReleaseNotes"
                label: PR.const_PFA_RELEASE_NOTES
                placeholder: PR.const_PFA_FILE_HINT
                text: page.releaseNotesFile
                onBrowseClicked: page.readmeFileDialog.open()
            }
            AdminFileRow {
                objectName: "pfaPayload"
                label: PR.const_PFA_PAYLOAD
                placeholder: PR.const_PFA_FILE_HINT
                text: page.payloadFiles
                onBrowseClicked: page.payloadFileDialog.open()
            }
            AdminTextRow {
                objectName: "pfaAuthor"
                label: PR.const_FWA_AUTHOR
                text: page.authorText
                maximumLength: PR.const_FWA_AUTHOR_MAX
                refused: PR.const_ADMIN_REFUSED_CHARS
                onEdited: function(text) { page.authorText = text }
            }
            AdminTextRow {
                objectName: "pfaDate"
                label: PR.const_FWA_DATE
                text: page.dateModified
                readOnly: true
            }
            AdminTextRow {
                objectName: "pfaFileName"
                label: PR.const_FWA_FILE_NAME
                text: page.packageName
                readOnly: true
            }
            AdminTextRow {
                objectName: "pfaComments"
                label: PR.const_FWA_COMMENTS
                text: page.commentsText
                onEdited: function(text) { page.commentsText = text }
            }
            Row {
                spacing: page.dpX(10)
                TovrekButton {
                    objectName: "pfaCreateButton"
                    lbl_text: PR.const_ADMIN_CREATE
                    enabled: page.createEnabled
                    opacity: enabled ? 1.0 : 0.5
                    onClickedList: { deviceModelRow.field.focus = false; page.create() }
                }
                TovrekButton {
                    objectName: "pfaClearButton"
                    lbl_text: PR.const_ADMIN_CLEAR_ALL
                    onClickedList: page.clearForm()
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
                    objectName: "pfaUploadButton"
                    width: parent.width
                    lbl_text: PR.const_ADMIN_UPLOAD
                    enabled: page.uploadEnabled
                    opacity: enabled ? 1.0 : 0.5
                    onClickedList: page.uploadClicked()
                }
                TovrekButton {
                    objectName: "pfaDeleteButton"
                    width: parent.width
                    lbl_text: PR.const_ADMIN_DELETE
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
                objectName: "pfaDownloadDialog"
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
                objectName: "pfaDialog"
                parent: statusBox
                anchors.centerIn: parent
                width: statusBox.width * 0.9
                modal: false
                globalConfig: page.cfg
                onOkButtonPressed: page.dialogAccepted()
                onCancelButtonPressed: page.closeAllDialogs()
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
                    objectName: "pfaReleaseNotesText"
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
