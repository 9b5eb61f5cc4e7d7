import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Quarvo.theme 1.0
import "../Components"
import "../Views/Common" as Common
import "../../other/QuarvoConst.js" as PR
import "../Components/FileUrl.js" as FileUrl

// The stand-alone page: the fixture filter pane on the left and three views that
// replace each other on the right (the fixture selection with the show list, the
// scene editor, the show loading), loaded one after the other, with the shared
// footer below them. It also answers the menu's show import and export.
Rectangle {
    id: page
    objectName: "standAlonePage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_STANDALONE
    readonly property real scaleX: globalConfig ? globalConfig.screenScaleX : 1.0
    readonly property real scaleY: globalConfig ? globalConfig.screenScaleY : 1.0

    // the scene editor's mode text; empty while the selection view is shown
    property string lookType: ""
    // which view loaded last: 1 the selection view, 2 the scene editor
    property int loadedSts: 0
    property int editRowIndex: -1
    property int editColumnIndex: -1
    // a view shows one of its dialogs: the filter pane waits
    property bool popupActive: false
    // the way back to the selection view has been asked for and not yet answered
    property bool leaving: false

    readonly property var configure: cfg ? cfg.ctxRdmConfigure : null
    readonly property var selectTable: configure ? configure.selectTableModel : null
    readonly property var timingTable: configure ? configure.setTimingTableModel : null
    readonly property var rdmController: cfg ? cfg.ctxRdmController : null
    readonly property var pageArea: cfg ? cfg.pageArea : null
    readonly property var selectView: selectLoader.item
    readonly property var createEditView: createEditLoader.item
    readonly property var loadShowView: loadShowLoader.item
    readonly property bool selectShown: selectView !== null && selectView.visible === true
    readonly property bool createEditShown: createEditView !== null && createEditView.visible === true
    readonly property bool loadShowShown: loadShowView !== null && loadShowView.visible === true
    readonly property real filterPaneWidth: lookType === "" ? PR.const_SA_FILTER_WIDTH * scaleX : 0
    readonly property alias filterPane: filterLoader
    readonly property alias fileMessageDialog: fileDialogBox

    signal createLookClicked()
    signal editLookClicked()
    signal loadShowClicked()
    signal selectChanged()
    signal popupInfoStateChanged(bool enable)

    color: ThemeHandler.pallete_color2


    // Both highlight states off through the filter menu's own action, which ends the
    // identify mode with them: a highlight shown off must not leave the controller
    // identifying. Without the pane (it did not load) the flags go off here alike.
    function highlightsOff() {
        if (!cfg)
            return
        var pane = filterPane.item as Common.ConfigFilterPane
        if (pane) {
            pane.highlightsOff()
            return
        }
        if (cfg.isHighlightAll && selectTable)
            selectTable.highlightFixture(true, false)
        cfg.isHighlight = false
        cfg.isHighlightAll = false
        cfg.qRDM_FixtureIdentify = false
    }
    // 1 the selection view, 2 the scene editor, 3 the show loading
    function showView(which) {
        if (selectView)
            selectView.visible = which === 1
        if (createEditView)
            createEditView.visible = which === 2
        if (loadShowView)
            loadShowView.visible = which === 3
        if (cfg)
            cfg.standAloneCreateEditWindowVisible = which !== 1
    }

    onSelectChanged: {
        // the selection view's own call while it is being built finds it shown
        if (selectShown || selectLoader.status !== Loader.Ready)
            return
        highlightsOff()
        if (selectTable)
            selectTable.clearSelectedCells()
        if (timingTable)
            timingTable.storeTiming()
        if (timingTable)
            timingTable.refreshScene()
        showView(1)
        lookType = ""
        leaving = false
    }
    onCreateLookClicked: {
        if (createEditShown || !createEditView)
            return
        highlightsOff()
        showView(2)
        lookType = PR.const_SA_CREATE_MODE
    }
    onEditLookClicked: {
        if (createEditShown || !createEditView)
            return
        highlightsOff()
        showView(2)
        lookType = PR.const_SA_EDIT_MODE
        if (timingTable)
            timingTable.refreshScene()
    }
    onLoadShowClicked: {
        if (loadShowShown || !loadShowView)
            return
        highlightsOff()
        showView(3)
        lookType = PR.const_SA_EDIT_MODE
    }
    onPopupInfoStateChanged: function (enable) {
        popupActive = enable
        if (cfg)
            cfg.isFwUploading = enable
    }
    onVisibleChanged: {
        if (visible && timingTable)
            timingTable.refreshFixture()
        // the chosen cells identify only while their page is shown
        if (selectTable)
            selectTable.pageShown(visible)
    }

    // The leave confirmation's Yes. The scene editor stops its preview and a running show
    // before the back job starts (the back job restores the fixtures' saved modes, and a
    // show stopped after it would leave them in Blackout); the timing table's answer then
    // leads back to the selection view.
    function leaveProgramming() {
        if (!cfg || !cfg.standAloneCreateEditWindowVisible || leaving)
            return
        leaving = true
        if (createEditView && timingTable) {
            createEditView.leaveConfirmed()
        } else {
            // nothing would answer with the way back: take it now
            backAcknowledged()
        }
    }
    // An editor fixture lost (disconnected, or gone with a new discovery). While a show
    // is being programmed the way back runs as after the leave confirmation, staying on
    // this page: the other fixtures take back their saved modes and end manual output,
    // and the user is told of any that did not. On the selection view it only refreshes.
    function selectionLost() {
        if (!cfg || !cfg.standAloneCreateEditWindowVisible) {
            selectChanged()
            return
        }
        if (leaving)
            return
        cfg.mLastRequestPage = cfg.currentPage
        leaveProgramming()
    }
    function backAcknowledged() {
        selectChanged()
        leaving = false
        if (cfg)
            cfg.backToStandAloneSelectACK()
    }

    // ------------------------------------------------------------ show import and export
    function chooseShowImport() {
        if (pageArea)
            pageArea.showFileDialog(PR.const_DLG_IMPORT_SHOW, PR.const_FILTER_SHOW, FileDialog.OpenFiles)
    }
    function chooseShowExport() {
        if (pageArea)
            pageArea.showFolderDialog(PR.const_DLG_EXPORT_SHOW, "")
    }
    function tellFileResult(text) {
        fileDialogBox.dialogBoxContentChange("ShowFileResult", PR.const_SA_STATUS, text, true)
        fileDialogBox.show()
    }
    // urls: the chosen files, one entry each (a name may hold ",")
    function importShowFrom(urls, overwrite) {
        if (!selectTable)
            return
        var result = selectTable.importSelectedShow(urls, overwrite === true)
        // The files that were copied are listed at once: a failure or a name that exists
        // stops none of the others (with a name that exists, once the question is
        // answered).
        if (result !== 2)
            selectTable.checkForShowListAndUpdate()
        if (result === 1) {
            tellFileResult(PR.const_SA_IMPORT_DONE)
        } else if (result === 2) {
            fileDialogBox.dialogBoxContentChange("ShowImportReplace", PR.const_SA_STATUS, PR.const_SA_REPLACE_QUESTION,
                                                 true, false, true)
            fileDialogBox.show()
        } else {
            // each file not imported, with why, under the message; a file whose name
            // exists is not asked about after a failure, so it is named there too
            tellFileResult(FileUrl.copyFailureText(PR.const_SA_IMPORT_FAILED, selectTable.getFailedImports(),
                                                     overwrite === true ? [] : selectTable.getPrevIgnoreList(),
                                                     PR.const_SA_IMPORT_KEPT))
        }
    }
    property string exportFolder: ""
    function exportShowTo(url, overwrite) {
        if (!selectTable)
            return
        exportFolder = url
        var result = selectTable.exportSelectedShow(url, overwrite === true)
        if (result === 1) {
            tellFileResult(PR.const_SA_EXPORT_DONE)
        } else if (result === 2) {
            fileDialogBox.dialogBoxContentChange("ShowExportReplace", PR.const_SA_STATUS, PR.const_SA_REPLACE_QUESTION,
                                                 true, false, true)
            fileDialogBox.show()
        } else {
            // each show not exported, with why; one left out because a file of its name
            // is in the folder is not asked about after a failure, so it is named too
            tellFileResult(FileUrl.copyFailureText(PR.const_SA_EXPORT_FAILED, selectTable.getFailedExports(),
                                                   selectTable.getKeptExports(), PR.const_SA_EXPORT_KEPT))
        }
    }
    function fileDialogOk() {
        var question = fileDialogBox.nickname
        fileDialogBox.close()
        if (question === "ShowImportReplace")
            importShowFrom(selectTable.getPrevIgnoreList(), true)
        else if (question === "ShowExportReplace")
            exportShowTo(exportFolder, true)
    }
    function fileDialogCancel() {
        var question = fileDialogBox.nickname
        fileDialogBox.close()
        // the shows that were copied beside the one not replaced
        if (question === "ShowImportReplace" && selectTable)
            selectTable.checkForShowListAndUpdate()
    }

    Connections {
        target: page.cfg
        function onImportShow() { page.chooseShowImport() }
        function onExportShow() { page.chooseShowExport() }
        function onBackToStandAloneSelect() { page.leaveProgramming() }
    }
    Connections {
        target: page.pageArea ? page.pageArea.fileDialog : null
        function onAccepted() {
            var dialog = page.pageArea.fileDialog
            if (dialog.title === PR.const_DLG_IMPORT_SHOW) {
                var urls = []
                for (var i = 0; i < dialog.selectedFiles.length; ++i)
                    urls.push(String(dialog.selectedFiles[i]))
                page.importShowFrom(urls, false)
            }
        }
    }
    Connections {
        target: page.pageArea ? page.pageArea.folderDialog : null
        function onAccepted() {
            var dialog = page.pageArea.folderDialog
            if (dialog.title === PR.const_DLG_EXPORT_SHOW)
                page.exportShowTo(String(dialog.selectedFolder), false)
        }
    }
    // The scene editor's back button asks for the way back; the frame confirms it.
    Connections {
        target: page.createEditView
        function onLeaveAsked() {
            if (page.cfg)
                page.cfg.backToStandAloneSelectReq()
        }
    }
    Connections {
        target: page.timingTable
        function onGotoSelectPG() { page.backAcknowledged() }
    }
    Connections {
        target: page.rdmController
        function onRdmPageEntered() {
            if (page.visible)
                page.highlightsOff()
        }
    }
    Connections {
        target: page.filterPane.item
        function onHighlightAllToggled(on) {
            if (page.selectTable)
                page.selectTable.highlightFixture(true, on)
        }
    }

    TovrekTitleLabel {
        id: title
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16 * page.scaleX
        anchors.topMargin: 10 * page.scaleY
        lbl_text: page.pageTitle
        lbl_pixelSize: Number(PR.const_FONT_SIZE_22)
    }

    // The configuration page's filter pane over the selection table's lists. The page
    // also loads, and stays usable, without it.
    Loader {
        id: filterLoader
        objectName: "standAloneFilterPane"
        anchors.left: parent.left
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        width: page.filterPaneWidth
        clip: true
        enabled: !page.popupActive
        Behavior on width { NumberAnimation { duration: PR.const_SA_FILTER_ANIM_MS } }
        onLoaded: {
            item.source = Qt.binding(function () { return page.selectTable })
            item.hub = Qt.binding(function () { return page.configure })
        }
        Component.onCompleted: {
            var pane = Qt.createComponent(Qt.resolvedUrl(PR.const_SA_FILTER_PANE), Component.PreferSynchronous)
            if (pane.status === Component.Ready)
                sourceComponent = pane
        }
    }

    Item {
        id: views
        anchors.left: filterLoader.right
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: footer.top
        Loader {
            id: selectLoader
            anchors.fill: parent
            Component.onCompleted: setSource("../Views/StandAlone/SelectView.qml",
                                             { globalConfig: page.globalConfig, page: page })
            onLoaded: { page.loadedSts = 1; nextViewTimer.start() }
        }
        Loader {
            id: createEditLoader
            anchors.fill: parent
            onLoaded: {
                item.visible = false
                item.modeText = Qt.binding(function () { return page.lookType })
                page.loadedSts = 2
                nextViewTimer.start()
            }
        }
        Loader {
            id: loadShowLoader
            anchors.fill: parent
            onLoaded: item.visible = false
        }
        // Each view loads 50 ms after the one before it.
        Timer {
            id: nextViewTimer
            interval: PR.const_SA_VIEW_LOAD_DELAY_MS
            onTriggered: {
                if (createEditLoader.status === Loader.Null)
                    createEditLoader.setSource("../Views/StandAlone/CreateEditShowView.qml",
                                               { globalConfig: page.globalConfig, visible: false })
                else if (loadShowLoader.status === Loader.Null)
                    loadShowLoader.setSource("../Views/StandAlone/LoadShowView.qml",
                                             { globalConfig: page.globalConfig, page: page, visible: false })
            }
        }
    }

    TovrekPageFooter {
        id: footer
        anchors.left: filterLoader.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        globalConfig: page.globalConfig
    }

    TovrekDialog {
        id: fileDialogBox
        objectName: "standAloneFileDialog"
        parent: Overlay.overlay
        onOkButtonPressed: page.fileDialogOk()
        onCancelButtonPressed: page.fileDialogCancel()
    }
}
