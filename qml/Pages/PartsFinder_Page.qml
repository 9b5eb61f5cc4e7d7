import QtQuick
import QtQuick.Controls
import PFRangeModel 1.0
import PFProductModel 1.0
import PFComponentModel 1.0
import FileSource 1.0
import Quarvo.theme 1.0
import "../Components"
import "../../other/QuarvoConst.js" as PR
import "../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The parts-finder page: ranges, products and components of the spare-parts
// library side by side, the selected component's actions, pictures and release
// notes. The work is done by the parts finder controller ("PF_Controller"); the
// import, export and delete entries of the frame's menu reach the page through the
// shared configuration.
Rectangle {
    id: page
    objectName: "partsFinderPage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_PARTSFINDER
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    // the application objects; any of them may be missing (tests, early start)
    readonly property var pfController: cfg ? cfg.ctxPfController : null
    readonly property var cloudSync: cfg ? cfg.ctxSyncWithCloud : null
    readonly property var selectTable: (cfg && cfg.ctxRdmConfigure) ? cfg.ctxRdmConfigure.selectTableModel : null
    readonly property bool downloadOffered: !!cloudSync

    readonly property alias rangeModel: rangeModelObject
    readonly property alias productModel: productModelObject
    readonly property alias componentModel: componentModelObject
    readonly property alias dialog: questionDialog
    readonly property alias downloadDialog: downloadQuestion
    readonly property alias searchField: searchText

    property string filePath: ""
    property string exportFilePath: ""
    property string filetobeRemoved: ""
    property bool partsFinderPageVisible: visible
    property int fileSource: componentModelObject.fileSource
    property string readMeText: ""
    property bool readMeIsMarkdown: false
    // a package that cannot be read offers nothing to open or export; its notes say why
    readonly property bool packageReadable: !pfController || pfController.packageRefusal === ""
    readonly property bool actionsEnabled: (fileSource === Enums.LOCAL || fileSource === Enums.DOWNLOADED)
                                           && packageReadable
    readonly property bool cloudOnly: fileSource === Enums.CLOUD || fileSource === Enums.DELETED
    readonly property var pictures: (selectTable && selectTable.fwTopImage) ? selectTable.fwTopImage : []

    color: ThemeHandler.pallete_color2

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }

    onFileSourceChanged: if (cfg) cfg.pfFileSource = fileSource
    Component.onCompleted: if (cfg) cfg.pfFileSource = fileSource

    // ------------------------------------------------------------ the lists
    PFRangeModel { id: rangeModelObject }
    PFProductModel { id: productModelObject }
    PFComponentModel { id: componentModelObject }

    function refreshRangeView(search) { rangeModelObject.refreshRangeView(search === true) }
    function refreshProductView(search) { productModelObject.refreshProductView(search === true) }
    function refreshComponentView(search) { componentModelObject.refreshComponentView(search === true) }
    function refreshView() {
        refreshRangeView()
        refreshProductView()
        refreshComponentView()
    }
    function refreshViewInfo() {
        if (pfController)
            pfController.showReadMe("/" + componentModelObject.filePath, componentModelObject.fileSource)
        if (selectTable)
            selectTable.setFwImage(componentModelObject.devModelID)
    }
    function performFirmwareSearchOperation(text) {
        if (!pfController || !pfController.searchEngine)
            return
        pfController.searchEngine.performSearchFilterOperation(text)
        refreshRangeView(true)
        refreshProductView(true)
        refreshComponentView(true)
        pfController.showReadMe("/" + componentModelObject.filePath, componentModelObject.fileSource)
    }
    function listUpdated() {
        refreshView()
        componentModelObject.setComponentIndex(componentModelObject.componentIndex, false)
        refreshViewInfo()
    }
    function rangeClicked(row) {
        rangeModelObject.setRangeIndex(row)
        productModelObject.setRangeIndex(row, false)
        componentModelObject.setRangeIndex(row)
        refreshViewInfo()
    }
    function productClicked(row) {
        productModelObject.setProductIndex(row)
        componentModelObject.setProductIndex(row, false)
        refreshViewInfo()
    }
    function componentClicked(row) {
        componentModelObject.setComponentIndex(row)
        refreshViewInfo()
    }
    function selectPackage(r, p, c) {
        rangeModelObject.setRangeIndex(r)
        productModelObject.setRangeIndex(r, false)
        componentModelObject.setRangeIndex(r)
        productModelObject.setProductIndex(p)
        componentModelObject.setProductIndex(p, false)
        componentModelObject.setComponentIndex(c, false)
        refreshViewInfo()
    }

    onVisibleChanged: {
        if (visible) {
            // until a parts-finder sync has finished, the lists are refreshed on each visit
            if (!cloudSync || cloudSync.hasPfSynced !== true) {
                refreshView()
                refreshViewInfo()
            }
        } else if (pfController && pfController.searchEngine && pfController.searchEngine.isSearchActive()) {
            if (searchText.text === "")
                performFirmwareSearchOperation("")
            else
                searchText.text = ""
        }
    }

    // ------------------------------------------------------------ actions
    function openComponent() {
        if (!pfController)
            return
        var payload = pfController.getPayloadFileName(componentModelObject.filePath, componentModelObject.fileSource)
        var opened = pfController.openFileWithDefaultApplication(payload, componentModelObject.fileSource)
        Log.info("Open component", payload, opened)
        // a file that is missing, a program, or one no application opens: the user reads it
        if (!opened)
            notice(PR.const_PF_DLG_OPEN_FAILED, PR.const_PF_MSG_OPEN_FAILED)
    }
    function exportFrom(path) {
        filePath = path
        exportFilePath = pfController.setExportFilePath(filePath)
        pfController.copyPF(filePath, exportFilePath, fileSource)
    }
    function exportPayloadQuestion() {
        showDialog(PR.const_PF_DLG_EXPORT_PAYLOAD, "", "",
                   PR.const_PF_MSG_EXPORT_PAYLOAD + " " + componentModelObject.productName + PR.const_PF_MSG_SEPARATOR
                   + componentModelObject.componentName + PR.const_PF_MSG_SEPARATOR + componentModelObject.payloadType
                   + " " + PR.const_PF_MSG_FILE + PR.const_PF_MSG_QUESTION, true, true, false)
    }
    function download() {
        if (downloadOffered)
            cloudSync.forceManualDownload(componentModelObject.fileName)
        else
            Log.warn("The cloud download is not available for", componentModelObject.fileName)
    }

    // ------------------------------------------------------------ dialogs
    function showDialog(nickname, title, heading, message, ok, cancel, warning) {
        closeDownloadDialog()
        questionDialog.dialogBoxContentChange(nickname, heading, message, ok, false, cancel, false, false, false, "", "",
                                              false, warning, false, false, false)
        questionDialog.show()
    }
    function notice(nickname, message) { showDialog(nickname, "", "", message, true, false, false) }
    function showDownloadDialog() {
        if (questionDialog.visible)
            questionDialog.close()
        downloadQuestion.dialogBoxContentChange(PR.const_PF_DLG_DOWNLOAD, "", PR.const_PF_MSG_DOWNLOAD, false, false,
                                                false, false, false, false, "", "", false, false, false, false, false)
        downloadQuestion.showDownload = true
        if (!downloadQuestion.visible)
            downloadQuestion.show()
    }
    function closeDownloadDialog() {
        if (downloadQuestion.visible)
            downloadQuestion.close()
    }
    function refreshDownloadDialog() {
        if (cloudOnly)
            showDownloadDialog()
        else
            closeDownloadDialog()
    }
    function dialogAccepted() {
        var nickname = questionDialog.nickname
        questionDialog.close()
        if (pfController) {
            if (nickname === PR.const_PF_DLG_EXPORT) {
                exportFrom(componentModelObject.filePath)
            } else if (nickname === PR.const_PF_DLG_EXPORT_PAYLOAD) {
                exportFrom(pfController.getPayloadFileName(componentModelObject.filePath, componentModelObject.fileSource))
            } else if (nickname === PR.const_PF_DLG_FILE_EXISTS) {
                // the copy replaces the earlier export only once it is whole
                pfController.copyPF(filePath, exportFilePath, fileSource, true)
                pfController.clearLastImportFilePath()
            } else if (nickname === PR.const_PF_DLG_IMPORT_EXISTS) {
                pfController.replaceWithImport(filetobeRemoved)
            } else if (nickname === PR.const_PF_DLG_DELETE) {
                pfController.removeFromLocal(componentModelObject.fileName)
            }
        }
        refreshDownloadDialog()
    }
    function dialogCancelled() {
        questionDialog.close()
        refreshDownloadDialog()
    }

    Connections {
        target: page.pfController
        function onPartsFinderListUpdated() { page.listUpdated() }
        // A package is read on a worker while the user may look at another page: the
        // failure is what the user finds on coming back.
        function onImportFailed() { page.notice(PR.const_PF_DLG_IMPORT_FAILED, PR.const_PF_MSG_IMPORT_FAILED) }
        function onImportRefused(message) { page.notice(PR.const_PF_DLG_IMPORT_FAILED, message) }
    }
    // while the page is shown (a shown page therefore follows a list update twice)
    Connections {
        target: page.pfController
        enabled: page.visible
        function onPartsFinderListUpdated() { page.listUpdated() }
        function onPfFileSourceUpdated(rangeName, productName, componentName, src) {
            if (rangeName === page.componentModel.rangeName && productName === page.componentModel.productName
                    && componentName === page.componentModel.componentName) {
                page.componentModel.updateFileSource(rangeName, productName, componentName, src)
                page.refreshComponentView()
                page.refreshViewInfo()
            } else {
                page.componentModel.updateList()
            }
        }
        function onSetReadMe(readMe, isMarkDownFormat) {
            page.readMeText = readMe
            page.readMeIsMarkdown = isMarkDownFormat
            page.refreshDownloadDialog()
        }
        function onFileAlreadyExist(newFilename) {
            page.filetobeRemoved = newFilename
            page.showDialog(PR.const_PF_DLG_FILE_EXISTS, "", "", PR.const_PF_MSG_REPLACE, true, true, true)
        }
        function onImportFileAlreadyExist(newFilename) {
            page.filetobeRemoved = newFilename
            page.showDialog(PR.const_PF_DLG_IMPORT_EXISTS, "", "", PR.const_PF_MSG_REPLACE, true, true, true)
        }
        function onPfCopied() { page.notice(PR.const_PF_DLG_EXPORT_SUCCESS, PR.const_PF_MSG_EXPORT_SUCCESS) }
        function onCopyFailed() { page.notice(PR.const_PF_DLG_EXPORT_FAILED, PR.const_PF_MSG_EXPORT_FAILED) }
        function onRemovalRefused(message) { page.notice(PR.const_PF_DLG_DELETE_REFUSED, message) }
        function onTriggerPfIndex(rangeIndex, productIndex, componentIndex) {
            page.selectPackage(rangeIndex, productIndex, componentIndex)
        }
    }
    Connections {
        target: page.cfg
        function onExportPfComponent() {
            page.showDialog(PR.const_PF_DLG_EXPORT, "", "", PR.const_PF_MSG_EXPORT, true, true, false)
        }
        function onDeletePf() {
            page.showDialog(PR.const_PF_DLG_DELETE, "", "", PR.const_PF_MSG_DELETE + page.componentModel.productName + " "
                            + page.componentModel.componentName + PR.const_PF_MSG_DELETE_END, true, true, true)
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
            height: page.dpY(PR.const_PF_SEARCH_HEIGHT)
            spacing: page.dpX(8)
            TovrekTitleLabel {
                id: searchLabel
                height: parent.height
                lbl_text: PR.const_PF_SEARCH_LABEL
                lbl_pixelSize: Number(PR.const_FONT_SIZE_14)
            }
            TovrekTextField {
                id: searchText
                objectName: "pfSearchField"
                width: parent.width - searchLabel.width - parent.spacing
                height: parent.height
                enabled: !(page.cfg && page.cfg.isFwUploading)
                onTextChangedSig: function(text) { page.performFirmwareSearchOperation(text) }
                Component.onCompleted: page.performFirmwareSearchOperation(text)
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
                id: rangePanel
                objectName: "pfRangeList"
                emptyText: searchText.text !== "" ? PR.const_PF_LIST_NO_MATCH : PR.const_PF_LIST_EMPTY
                width: listArea.width / 3
                height: listArea.height
                headerText: PR.const_PF_RANGE_HEADER
                model: page.rangeModel
                delegate: TovrekFixtureButton {
                    required property int index
                    required property var model
                    width: ListView.view ? ListView.view.width : 0
                    height: page.dpY(PR.const_PF_ROW_HEIGHT)
                    lbl_text: model.RangeName
                    isCurrentIndex: index === page.componentModel.rangeIndex
                    onClickedList: page.rangeClicked(index)
                }
            }
            TovrekListPanel {
                id: productPanel
                objectName: "pfProductList"
                width: listArea.width / 3
                height: listArea.height
                headerText: PR.const_PF_PRODUCT_HEADER
                model: page.productModel
                delegate: TovrekFixtureButton {
                    required property int index
                    required property var model
                    width: ListView.view ? ListView.view.width : 0
                    height: page.dpY(PR.const_PF_ROW_HEIGHT)
                    lbl_text: model.ProductName
                    isCurrentIndex: index === page.componentModel.productIndex
                    onClickedList: page.productClicked(index)
                }
            }
            TovrekListPanel {
                id: componentPanel
                objectName: "pfComponentList"
                width: listArea.width / 3
                height: listArea.height
                headerText: PR.const_PF_COMPONENT_HEADER
                model: page.componentModel
                delegate: TovrekFixtureButton {
                    required property int index
                    required property var model
                    width: ListView.view ? ListView.view.width : 0
                    height: page.dpY(PR.const_PF_ROW_HEIGHT)
                    lbl_text: model.ComponentName
                    lcl_pic: model.FileSrc === Enums.LOCAL ? PR.const_IMG_PF_LOCAL : ""
                    isCurrentIndex: index === page.componentModel.componentIndex
                    onClickedList: page.componentClicked(index)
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
                anchors.left: parent.left
                anchors.top: parent.top
                width: parent.width / 2
                height: parent.height / 2
                color: ThemeHandler.pallete_color
                border.width: 1
                border.color: ThemeHandler.palleteBorder_color
                TovrekTitleLabel {
                    id: actionsTitle
                    x: page.dpX(10)
                    y: page.dpY(4)
                    lbl_text: PR.const_PF_ACTIONS
                }
                Column {
                    anchors.top: actionsTitle.bottom
                    anchors.topMargin: page.dpY(10)
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width * 0.8
                    spacing: page.dpY(10)
                    TovrekButton {
                        objectName: "pfOpenButton"
                        width: parent.width
                        height: page.dpY(PR.const_PF_ACTION_BUTTON_HEIGHT)
                        lbl_text: PR.const_PF_OPEN_COMPONENT
                        enabled: page.actionsEnabled
                        opacity: enabled ? 1.0 : 0.5
                        onClickedList: page.openComponent()
                    }
                    TovrekButton {
                        objectName: "pfExportButton"
                        width: parent.width
                        height: page.dpY(PR.const_PF_ACTION_BUTTON_HEIGHT)
                        lbl_text: PR.const_PF_EXPORT_COMPONENT
                        enabled: page.actionsEnabled
                        opacity: enabled ? 1.0 : 0.5
                        onClickedList: page.exportPayloadQuestion()
                    }
                }
                TovrekTitleLabel {
                    objectName: "pfSelectedText"
                    anchors.left: parent.left
                    anchors.leftMargin: page.dpX(10)
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: page.dpY(6)
                    visible: page.componentModel.componentIndex !== -1
                    lbl_text: PR.const_PF_SELECTED_COMPONENT + page.componentModel.productName + PR.const_PF_MSG_SEPARATOR
                              + page.componentModel.componentName
                    lbl_pixelSize: Number(PR.const_FONT_SIZE_12)
                }
            }

            Rectangle {
                id: statusBox
                objectName: "pfStatusBox"
                anchors.left: parent.left
                anchors.top: actionsBox.bottom
                anchors.topMargin: page.dpY(8)
                anchors.bottom: parent.bottom
                width: actionsBox.width
                color: ThemeHandler.pallete_color
                border.width: 1
                border.color: ThemeHandler.palleteBorder_color
                TovrekTitleLabel {
                    x: page.dpX(10)
                    y: page.dpY(4)
                    lbl_text: PR.const_PF_STATUS
                }
                TovrekDialog {
                    id: downloadQuestion
                    objectName: "pfDownloadDialog"
                    // a notice in the status box: the lists stay usable beside it
                    parent: statusBox
                    anchors.centerIn: parent
                    width: statusBox.width * 0.9
                    modal: false
                    globalConfig: page.cfg
                    isCloudSyncing: (page.cfg !== null && page.cfg.isCloudSyncing === true) || !page.downloadOffered
                    onOkButtonPressed: page.download()
                }
            }

            Rectangle {
                id: imageViewer
                objectName: "pfImageViewer"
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
                    interval: PR.const_PF_IMAGE_INTERVAL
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
            lbl_text: PR.const_PF_RELEASE_NOTES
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
                ScrollBar.vertical: TovrekScrollbar { implicitWidth: page.dpX(PR.const_PF_NOTES_SCROLLBAR) }
                ScrollBar.horizontal: TovrekScrollbar { implicitHeight: page.dpX(PR.const_PF_NOTES_SCROLLBAR) }
                Text {
                    id: notesText
                    objectName: "pfReleaseNotes"
                    width: Math.max(notesView.width, implicitWidth)
                    height: Math.max(notesView.height, implicitHeight)
                    padding: page.dpX(6)
                    text: page.readMeText
                    textFormat: page.readMeIsMarkdown ? Text.MarkdownText : Text.PlainText
                    lineHeight: page.readMeIsMarkdown ? 1.0 : 0.7
                    color: ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.bold: page.cloudOnly
                    font.pixelSize: page.dpX(page.cloudOnly ? PR.const_PF_NOTES_CLOUD_FONT : PR.const_PF_NOTES_FONT)
                    horizontalAlignment: page.cloudOnly ? Text.AlignHCenter : Text.AlignLeft
                    verticalAlignment: page.cloudOnly ? Text.AlignVCenter : Text.AlignTop
                }
            }
        }
    }

    TovrekDialog {
        id: questionDialog
        objectName: "pfDialog"
        globalConfig: page.cfg
        onOkButtonPressed: page.dialogAccepted()
        onCancelButtonPressed: page.dialogCancelled()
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
