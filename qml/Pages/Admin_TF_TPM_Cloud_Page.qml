import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import CloudTFSeriesModel 1.0
import CloudTFFixtureModel 1.0
import CloudTFVersionModel 1.0
import TFcloudHandler 1.0
import FileSource 1.0
import Quarvo.theme 1.0
import "../Components"
import "../Components/FileUrl.js" as FileUrl
import "../Views/Admin"
import "../../other/QuarvoConst.js" as PR
import "../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The fixture-file administration page: the fixture-file library as three linked
// lists, a chosen fixture or parameter-mapping file made into a local package, and
// the cloud upload and delete. Series row 0 holds the parameter-mapping files; every
// text that depends on the kind of file asks whether it is selected.
Rectangle {
    id: page
    objectName: "fixtureAdminPage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_TF_ADMIN
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    readonly property var controller: cfg ? cfg.ctxController : null
    readonly property var tfFiles: cfg ? cfg.ctxTfFilehandler : null

    readonly property alias seriesModel: seriesModelObject
    readonly property alias fixtureModel: fixtureModelObject
    readonly property alias versionModel: versionModelObject
    readonly property alias handler: handlerObject
    readonly property alias dialog: noticeDialog
    readonly property alias confirmDialog: confirmation
    readonly property alias fileDialog: chooser
    readonly property alias searchField: searchText

    // 0: parameter-mapping files (series row 0), 1: fixture files
    readonly property int kind: versionModelObject.cloudSeriesIndex === 0 ? 0 : 1
    readonly property string level: controller ? String(controller.authenticateLevel) : ""
    readonly property bool isHigh: level === PR.const_ADMIN_LEVEL_HIGH
    readonly property bool isLow: level === PR.const_ADMIN_LEVEL_LOW
    readonly property int selectedSource: versionModelObject.fileSource
    readonly property int seriesRows: seriesCount.count
    readonly property int fixtureRows: fixtureCount.count
    readonly property int versionRows: versionCount.count
    property string readMeText: ""
    property bool readMeIsMarkdown: false

    // Only a package made here has a file to send.
    readonly property bool uploadEnabled: !isLow && level !== "" && selectedSource === Enums.LOCAL && versionRows > 0
    readonly property bool deleteEnabled: (isLow && selectedSource !== Enums.DOWNLOADED)
                                          || (isHigh && versionModelObject.cloudSeriesIndex === 0
                                              && selectedSource !== Enums.DOWNLOADED)
                                          || (versionModelObject.cloudSeriesIndex > 0
                                              && (seriesRows > 2 || fixtureRows > 1 || versionRows > 1))

    color: ThemeHandler.pallete_color2

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }

    // ------------------------------------------------------------ the lists
    CloudTFSeriesModel { id: seriesModelObject }
    CloudTFFixtureModel { id: fixtureModelObject }
    CloudTFVersionModel { id: versionModelObject }
    AdminRowCount { id: seriesCount; model: seriesModelObject }
    AdminRowCount { id: fixtureCount; model: fixtureModelObject }
    AdminRowCount { id: versionCount; model: versionModelObject }

    function refreshModels(search) {
        seriesModelObject.refreshCloudSeriesView(search === true)
        fixtureModelObject.refreshCloudFixtureView(search === true)
        versionModelObject.refreshCloudVersionView(search === true)
    }
    function showPreview() {
        if (controller)
            controller.showFixReadMe(versionModelObject.filePath, versionModelObject.fileSource)
    }
    function seriesClicked(row) {
        seriesModelObject.setCloudSeriesIndex(row)
        fixtureModelObject.setCloudSeriesIndex(row, false)
        versionModelObject.setCloudSeriesIndex(row)
        showPreview()
    }
    function fixtureClicked(row) {
        fixtureModelObject.setCloudFixtureIndex(row)
        versionModelObject.setCloudFixtureIndex(row, false)
        showPreview()
    }
    function versionClicked(row) {
        versionModelObject.setCloudVersionIndex(row)
        showPreview()
    }
    function searchActive() {
        return controller && controller.fixSearchObj ? controller.fixSearchObj.isSearchActive() : false
    }
    function performSearch(text) {
        if (controller && controller.fixSearchObj)
            controller.fixSearchObj.performSearchFilterOperation(text)
        refreshModels(true)
        if (visible)
            showPreview()
    }
    function clearSearch() {
        if (searchText.text === "")
            performSearch("")
        else
            searchText.text = ""
    }

    Component.onCompleted: {
        if (tfFiles)
            tfFiles.updateCloudModel()
        refreshModels()
    }
    onVisibleChanged: {
        if (visible)
            showPreview()
        else if (searchActive())
            clearSearch()
    }

    // ------------------------------------------------------------ actions
    // The file dialog of the selected kind, starting in the shown file's folder.
    function prepareChooser() {
        chooser.title = PR.const_TFA_DLG_TITLE[kind]
        chooser.nameFilters = PR.const_TFA_FILTER[kind]
        var folder = FileUrl.folderOf(versionModelObject.filePath)
        if (folder !== "")
            chooser.currentFolder = folder
    }
    function browse() {
        prepareChooser()
        chooser.open()
    }
    // A chosen file becomes a local package of the selected kind.
    function fileChosen(url) {
        var path = FileUrl.joinPaths([url])
        if (path === null) {
            showError(PR.const_ADMIN_COMMA_HEAD, PR.const_ADMIN_COMMA_MSG)
            return
        }
        progress(PR.const_TFA_NICK_CREATING, PR.const_TFA_NICK_CREATING)
        handlerObject.uploadToLocal(PR.const_TFA_TYPE[kind], path)
    }
    function uploadClicked() {
        if (!isHigh)
            return
        confirmation.dialogBoxContentChange("", PR.const_ADMIN_DLG_UPLOAD_TITLE,
                                            PR.const_ADMIN_DLG_UPLOAD_MSG + handlerObject.quoted(versionModelObject.cloudVersionName)
                                            + PR.const_TFA_SUFFIX[kind], true, false, true, false, false, false, "",
                                            "", false, false, false, false, false)
        confirmation.okText = PR.const_ADMIN_DLG_UPLOAD_BUTTON
        confirmation.cancelText = PR.const_ADMIN_DLG_CANCEL_BUTTON
        confirmation.show()
    }
    function uploadConfirmed() {
        confirmation.close()
        progress(PR.const_ADMIN_NICK_UPLOADING, PR.const_ADMIN_DLG_UPLOADING)
        handlerObject.uploadFixtureFile(versionModelObject.fileName)
    }
    function deleteClicked() {
        if (!isHigh)
            return
        noticeDialog.dialogBoxContentChange(PR.const_TFA_NICK_DELETE_QUESTION, "",
                                            PR.const_ADMIN_DLG_DELETE_MSG + handlerObject.quoted(versionModelObject.cloudVersionName)
                                            + PR.const_TFA_SUFFIX[kind] + PR.const_ADMIN_DLG_DELETE_END,
                                            true, false, true, false, false, false, "", "", false, false, false, false,
                                            false)
        noticeDialog.show()
    }
    function noticeAccepted() {
        if (noticeDialog.nickname === PR.const_TFA_NICK_DELETE_QUESTION) {
            progress(PR.const_ADMIN_NICK_DELETING, PR.const_TFA_DELETING)
            handlerObject.deleteFromCloud(versionModelObject.fileName)
            return
        }
        noticeDialog.close()
    }

    // ------------------------------------------------------------ dialogs
    function progress(nickname, title) {
        noticeDialog.dialogBoxContentChange(nickname, title, "", false, false, false, false, false, false, "", "",
                                            true, false, false, false, false)
        noticeDialog.show()
    }
    function notice(message) {
        noticeDialog.dialogBoxContentChange("", "", message, true, false, false, false, false, false, "", "", false,
                                            false, false, false, false)
        noticeDialog.show()
    }
    function showError(head, message) {
        if (confirmation.visible)
            confirmation.close()
        noticeDialog.dialogBoxContentChange(PR.const_ADMIN_NICK_ERROR, head, message, true, false, false, false, false,
                                            false, "", "", false, true, false, false, false)
        noticeDialog.show()
    }

    TFcloudHandler {
        id: handlerObject
        onUploadFinished: {
            if (page.tfFiles) page.tfFiles.updateCloudModel()
            page.refreshModels()
            page.notice(PR.const_ADMIN_DLG_UPLOADED)
        }
        onDeleteFinished: {
            if (page.tfFiles) page.tfFiles.updateCloudModel()
            page.refreshModels()
            page.notice(PR.const_ADMIN_DLG_DELETED)
        }
        onLocalUpdateFinished: function(seriesName, fixtureName, versionName) {
            page.notice(PR.const_ADMIN_DLG_CREATED)
            if (!page.tfFiles)
                return
            page.tfFiles.updateCloudModel()
            page.tfFiles.setNewPackageIndex()
            var s = page.tfFiles.newPackageSeriesIndex
            var f = page.tfFiles.newPackageFixtureIndex
            var v = page.tfFiles.newPackageVersionIndex
            page.seriesModel.refreshCloudSeriesViewAfterPackageCreation(s)
            page.fixtureModel.refreshCloudFixtureViewAfterPackageCreation(s, f)
            page.versionModel.refreshCloudVersionViewAfterPackageCreation(s, f, v)
            Log.info(PR.const_TFA_LOG_LOCAL_FINISHED, s, f, v)
        }
        // a failure that still changed the library: the lists show what is there now
        onFailedAfterChange: {
            if (page.tfFiles) page.tfFiles.updateCloudModel()
            page.refreshModels()
        }
        onError: function(head, msg) { page.showError(head, msg) }
    }
    Connections {
        target: page.controller
        function onTfixtureListUpdated() {
            var nickname = page.dialog.nickname
            if ((nickname === PR.const_TFA_NICK_DELETE_QUESTION || nickname === PR.const_ADMIN_NICK_DELETING)
                    && page.searchActive())
                page.performSearch(page.searchField.text)
            page.refreshModels()
            if (page.visible)
                page.showPreview()
        }
        function onRefreshView() { page.refreshModels() }
    }
    Connections {
        target: page.controller
        enabled: page.visible
        function onSetReadMe(readMe, isMarkDownFormat) {
            page.readMeText = readMe
            page.readMeIsMarkdown = isMarkDownFormat
        }
    }
    Connections {
        target: page.cfg
        function onResetFirmwareSearchIfActive() { page.clearSearch() }
    }

    FileDialog {
        id: chooser
        fileMode: FileDialog.OpenFile
        onAccepted: page.fileChosen(chooser.selectedFile)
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
            objectName: "tfaSearchField"
            width: page.width * 0.5 - searchLabel.width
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
        width: page.width * 0.5
        TovrekListPanel {
            id: seriesPanel
            objectName: "tfaSeriesList"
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
                isCurrentIndex: index === page.versionModel.cloudSeriesIndex
                onClickedList: page.seriesClicked(index)
            }
        }
        TovrekListPanel {
            id: fixturePanel
            objectName: "tfaFixtureList"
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
                isCurrentIndex: index === page.versionModel.cloudFixtureIndex
                onClickedList: page.fixtureClicked(index)
            }
        }
        TovrekListPanel {
            id: versionPanel
            objectName: "tfaVersionList"
            width: listArea.width / 3
            height: listArea.height
            headerText: PR.const_TFA_LIST_HEADER[page.kind]
            model: page.versionModel
            delegate: TovrekFixtureButton {
                required property int index
                required property var model
                width: ListView.view ? ListView.view.width : 0
                height: page.dpY(PR.const_ADMIN_ROW_HEIGHT)
                lbl_text: model.VersionName
                lcl_pic: model.FileSrc === Enums.LOCAL ? PR.const_IMG_PF_LOCAL : ""
                isCurrentIndex: index === page.versionModel.cloudVersionIndex
                onClickedList: page.versionClicked(index)
            }
        }
    }

    Column {
        id: rightArea
        anchors.left: listArea.right
        anchors.leftMargin: page.dpX(16)
        anchors.right: parent.right
        anchors.rightMargin: page.dpX(16)
        anchors.top: listArea.top
        height: listArea.height
        spacing: page.dpY(8)
        Row {
            width: parent.width
            height: page.dpY(PR.const_ADMIN_FIELD_HEIGHT)
            spacing: page.dpX(6)
            TovrekTitleLabel {
                objectName: "tfaFileLabel"
                width: page.dpX(170)
                height: parent.height
                lbl_text: PR.const_TFA_FILE_LABEL[page.kind]
                lbl_pixelSize: Number(PR.const_FONT_SIZE_12)
            }
            TovrekTextField {
                objectName: "tfaFileField"
                width: parent.width - page.dpX(170) - page.dpX(36) - 2 * parent.spacing
                height: parent.height
                readOnly: true
                text: page.versionModel.filePath
            }
            TovrekButton {
                objectName: "tfaBrowseButton"
                width: page.dpX(36)
                height: parent.height
                lbl_text: PR.const_ADMIN_BROWSE
                onClickedList: page.browse()
            }
        }
        Rectangle {
            width: parent.width
            height: page.dpY(80)
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            TovrekTitleLabel { x: page.dpX(10); y: page.dpY(4); lbl_text: PR.const_ADMIN_ACTIONS }
            Row {
                anchors.centerIn: parent
                spacing: page.dpX(16)
                TovrekButton {
                    objectName: "tfaUploadButton"
                    width: page.dpX(140)
                    lbl_text: PR.const_ADMIN_UPLOAD
                    toolText: page.isLow ? PR.const_ADMIN_NEED_HIGH : lbl_text
                    enabled: page.uploadEnabled
                    opacity: enabled ? 1.0 : 0.5
                    onClickedList: page.uploadClicked()
                }
                TovrekButton {
                    objectName: "tfaDeleteButton"
                    width: page.dpX(140)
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
            height: parent.height - page.dpY(80) - page.dpY(PR.const_ADMIN_FIELD_HEIGHT) - 2 * parent.spacing
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            TovrekTitleLabel { x: page.dpX(10); y: page.dpY(4); lbl_text: PR.const_ADMIN_STATUS }
            TovrekDialog {
                id: confirmation
                objectName: "tfaConfirmDialog"
                parent: statusBox
                anchors.centerIn: parent
                width: statusBox.width * 0.9
                modal: false
                globalConfig: page.cfg
                onOkButtonPressed: page.uploadConfirmed()
                onCancelButtonPressed: confirmation.close()
            }
            TovrekDialog {
                id: noticeDialog
                objectName: "tfaDialog"
                parent: statusBox
                anchors.centerIn: parent
                width: statusBox.width * 0.9
                modal: false
                globalConfig: page.cfg
                onOkButtonPressed: page.noticeAccepted()
                onCancelButtonPressed: noticeDialog.close()
            }
        }
    }

    Item {
        id: previewArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: listArea.bottom
        anchors.bottom: footer.top
        anchors.margins: page.dpX(16)
        TovrekTitleLabel { id: previewTitle; lbl_text: PR.const_TFA_PREVIEW }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: previewTitle.bottom
            anchors.bottom: parent.bottom
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            Flickable {
                id: previewView
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                contentHeight: previewText.height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: TovrekScrollbar {}
                Text {
                    id: previewText
                    objectName: "tfaPreview"
                    width: previewView.width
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
