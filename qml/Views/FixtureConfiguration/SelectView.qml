import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Qt.labs.platform as Platform
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR
import "../../Components/FileUrl.js" as FileUrl

// The select view of the fixture configuration page: the template table (fixtures
// grouped by connection, model and label, checked for an operation), the "USER
// TEMPLATES" list and the actions on both, with the import and export of template
// files from the window menu. The view only binds and calls: the template table and
// the hub do the work.
Item {
    id: view
    objectName: "fcSelectView"
    property var globalConfig: null
    property var page: null
    readonly property var cfg: globalConfig
    // kept: at tear-down the configuration may be destroyed before this item, its members gone
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0
    readonly property var hub: cfg ? cfg.ctxRdmConfigure : null
    readonly property var vm: cfg ? cfg.ctxRdmParameterVM : null
    readonly property var templateTable: hub ? hub.templateTableModel : null
    readonly property var proxy: hub ? hub.templateTableModelSortFilter : null
    readonly property var selectionModel: hub ? hub.fcSelectViewTableSelectionModel : null

    // ------------------------------------------------------------ state
    readonly property int checkedRows: templateTable ? templateTable.fixture_selectionCount : 0
    readonly property int selectedTemplates: templateTable ? templateTable.selectionCount : 0
    readonly property var templateNames: templateTable ? templateTable.getLists : []
    readonly property var templateSelected: templateTable ? templateTable.selectedTemplate : []
    readonly property var templateActive: templateTable ? templateTable.getActiveTemplatesList : []
    // A template of another model may be selected with Shift across disabled entries;
    // it is never edited or written into the checked fixtures.
    readonly property bool selectedTemplateActive: {
        for (var i = 0; i < templateSelected.length; ++i)
            if (templateSelected[i] === true)
                return templateActive[i] !== false
        return false
    }
    readonly property bool configureEnabled: checkedRows > 0
    readonly property bool createEnabled: checkedRows > 0
    readonly property bool editEnabled: checkedRows > 0 && selectedTemplates === 1 && selectedTemplateActive
    readonly property bool applyEnabled: selectedTemplates === 1 && checkedRows > 0 && selectedTemplateActive
    readonly property bool deleteEnabled: selectedTemplates !== 0
    readonly property string tableStateText: vm && vm.discoveredFixtureCount === 0 ? PR.const_FC_NO_FIXTURES : PR.const_FC_NO_MATCH
    // the list's anchor of Shift clicks and arrow keys; -1 none
    property int anchorRow: -1
    property int proxyRevision: 0
    // the last result shown by the import, export, delete or apply dialogs
    readonly property alias messageDialog: dialog
    readonly property alias importDialog: importDialog
    readonly property alias exportDialog: exportDialog
    readonly property alias templateList: list
    property string lastExportFolder: ""
    // the export dialog is open: the list's selection is what it exports
    property bool holdSelection: false

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }
    // A dragged header border: the template table keeps the source column's width per
    // user, and the table is laid out again with it.
    function resizeColumn(column, width) {
        if (!templateTable || !proxy)
            return
        var source = proxy.getSourceModelColumn(column)
        if (source < 0)
            return
        templateTable.setColumnWidth(source, Math.round(width))
        table.forceLayout()
    }

    // ------------------------------------------------------------ dialogs
    function showMessage(nick, head, text) {
        dialog.dialogBoxContentChange(nick, head, text, true, false, false)
        dialog.showProgress = false
        dialog.open()
    }
    function askQuestion(nick, head, text) {
        dialog.dialogBoxContentChange(nick, head, text, true, false, true)
        dialog.showProgress = false
        dialog.open()
    }
    function showBusy(head, text) {
        dialog.dialogBoxContentChange("busy", head, text, false, false, false, false, false, false, "", "", true)
        dialog.showProgress = false
        dialog.open()
    }
    function dialogOk() {
        var nick = dialog.nickname
        dialog.close()
        if (nick === "deleteQuestion" || nick === "deleteRetry")
            deleteSelected()
        else if (nick === "importExists")
            importResult(templateTable.importSelectedTemplate(templateTable.getPrevIgnoreList(), true), true)
        else if (nick === "exportExists")
            exportResult(templateTable.exportSelectedTemplate(lastExportFolder, true))
    }
    function dialogCancel() {
        var nick = dialog.nickname
        if (nick === "applyProgress" && hub) {
            // The run stops after the fixture in progress; the dialog stays to tell
            // which fixtures took the template and which did not.
            dialog.showCancel = false
            hub.abortSettingsTemplate()
            return
        }
        dialog.close()
        // the templates that were copied beside the one not replaced
        if (nick === "importExists" && templateTable)
            templateTable.checkForTemplatesListAndUpdate()
    }

    // ------------------------------------------------------------ actions
    // The row the actions work on; none checked (any more): the notice instead.
    function checkedRow() {
        var row = templateTable ? templateTable.getSelectedRow() : -1
        if (row < 0)
            showMessage("notice", PR.const_FC_NO_FIXTURE_HEAD, PR.const_FC_NO_FIXTURE_TEXT)
        return row
    }
    // The window's settings for `row`; the names go separately, since a model name
    // may itself hold "_".
    function windowSettings(kind, row, workingName) {
        return {
            kind: kind,
            row: row,
            manufacturer: templateTable.getFixtureManufacturerName(row),
            model: templateTable.getFixtureModelName(row),
            workingName: workingName,
            readFromFixture: kind === "configure" && templateTable.getDeductedQty(row) === 1
                             && templateTable.fixture_selectionCount === 1
        }
    }
    property var pendingWindow: null
    function openWindowAfterBusy(settings) {
        pendingWindow = settings
        showBusy(PR.const_FC_LOADING_HEAD, PR.const_FC_LOADING_TEXT)
        windowTimer.restart()
    }
    // the busy dialog is drawn before the window reads its template
    Timer {
        id: windowTimer
        interval: 50
        onTriggered: {
            var w = view.pendingWindow
            view.pendingWindow = null
            if (w && view.page)
                view.page.openTemplateWindow(w.kind, w.row, w.manufacturer, w.model, w.workingName, w.readFromFixture)
            if (dialog.nickname === "busy")
                dialog.close()
        }
    }
    // The fixtures of an operation are exactly the rows checked when it starts.
    function takeSnapshot() {
        templateTable.clearFixtureUID()
        templateTable.storeFixtureUID()
    }
    // The selected template's working name: the file name after manufacturer and model,
    // that is after its last "_" (manufacturer and model may hold "_", a name never).
    function selectedWorkingName() {
        var file = String(templateTable.getSelectedTemplateFileName())
        var last = file.lastIndexOf("_")
        return last < 0 ? "" : file.substring(last + 1)
    }

    function configureClicked() {
        if (!templateTable)
            return
        var row = checkedRow()
        if (row < 0)
            return
        takeSnapshot()
        openWindowAfterBusy(windowSettings("configure", row, PR.const_FC_TEMP_FILE))
    }
    function createClicked() {
        if (!templateTable)
            return
        var row = checkedRow()
        if (row >= 0)
            openWindowAfterBusy(windowSettings("create", row, PR.const_FC_TEMP_FILE))
    }
    function editClicked() {
        if (!templateTable)
            return
        var row = checkedRow()
        var working = selectedWorkingName()
        if (row >= 0 && working !== "")
            openWindowAfterBusy(windowSettings("edit", row, working))
    }
    function applyClicked() {
        if (!templateTable || !hub)
            return
        var row = checkedRow()
        if (row < 0)
            return
        var file = templateTable.getSelectedTemplateFileName()
        if (file === "")
            return
        takeSnapshot()
        if (!hub.applySettingsTemplate(templateTable.getFixtureModelName(row), file)) {
            showMessage("notice", PR.const_FC_APPLY_HEAD, PR.const_FC_APPLY_REFUSED)
            return
        }
        dialog.dialogBoxContentChange("applyProgress", PR.const_FC_APPLY_HEAD, hub.settingsTemplateProgressMsg,
                                      false, false, true)
        dialog.showProgress = true
        dialog.progressValue = Qt.binding(function() { return view.hub ? view.hub.settingsTemplateProgress : 0 })
        dialog.messageText = Qt.binding(function() { return view.hub ? view.hub.settingsTemplateProgressMsg : "" })
        dialog.open()
    }
    function deleteClicked() {
        askQuestion("deleteQuestion", PR.const_FC_DELETE_HEAD, PR.const_FC_DELETE_QUESTION)
    }
    // Every selected template goes in one pass (the list is redrawn once however many
    // go); those whose files stay are named, by the names the list shows.
    function deleteSelected() {
        if (!templateTable)
            return
        var failed = templateTable.deleteSelectedTemplates()
        anchorRow = -1
        if (failed.length > 0)
            askQuestion("deleteRetry", PR.const_FC_DELETED_HEAD, PR.const_FC_DELETE_RETRY + "\n" + failed.join("\n"))
        else
            showMessage("deleted", PR.const_FC_DELETED_HEAD, PR.const_FC_DELETED)
    }

    // ------------------------------------------------------------ import and export
    function importFiles(files) {
        if (templateTable)
            importResult(templateTable.importSelectedTemplate(files), false)
    }
    // overwrite: the result of the second try, for the files whose names existed
    function importResult(result, overwrite) {
        // The files that were copied are listed at once: a failure or a name that exists
        // stops none of the others (with a name that exists, once the question is
        // answered).
        if (result !== 2)
            templateTable.checkForTemplatesListAndUpdate()
        if (result === 1) {
            showMessage("imported", PR.const_FC_IMPORT_HEAD, PR.const_FC_IMPORTED)
        } else if (result === 2) {
            askQuestion("importExists", PR.const_FC_IMPORT_EXISTS_HEAD, PR.const_FC_REPLACE_QUESTION)
        } else {
            // each file not imported, with why, under the message; a file whose name
            // exists is not asked about after a failure, so it is named there too
            showMessage("importFailed", PR.const_FC_IMPORT_HEAD,
                        FileUrl.copyFailureText(PR.const_FC_IMPORT_FAILED, templateTable.getFailedImports(),
                                                  overwrite ? [] : templateTable.getPrevIgnoreList(),
                                                  PR.const_FC_IMPORT_KEPT))
        }
    }
    function exportTo(folder) {
        if (!templateTable)
            return
        lastExportFolder = String(folder)
        exportResult(templateTable.exportSelectedTemplate(lastExportFolder))
    }
    function exportResult(result) {
        if (result === 1)
            showMessage("exported", PR.const_FC_EXPORT_HEAD, PR.const_FC_EXPORTED)
        else if (result === 2)
            askQuestion("exportExists", PR.const_FC_EXPORT_EXISTS_HEAD, PR.const_FC_REPLACE_QUESTION)
        else
            // each template not exported, with why; one left out because a file of its
            // name is in the folder is not asked about after a failure, so it is named too
            showMessage("exportFailed", PR.const_FC_EXPORT_HEAD,
                        FileUrl.copyFailureText(PR.const_FC_EXPORT_FAILED, templateTable.getFailedExports(),
                                                templateTable.getKeptExports(), PR.const_FC_EXPORT_KEPT))
    }
    Connections {
        target: view.cfg
        function onImportTemplate() { importDialog.open() }
        function onExportTemplate() {
            if (view.selectedTemplates === 0)
                return
            view.holdSelection = true
            exportDialog.open()
        }
    }
    Connections {
        target: view.templateTable
        function onFactoryDefaultNotSaved(fileName) {
            showMessage("factoryDefaultNotSaved", PR.const_TPL_STATUS, PR.const_TPL_CREATE_FAILED + "\n" + fileName)
        }
    }
    Connections {
        target: view.hub
        function onSettingTemplateDone(status) {
            if (dialog.nickname !== "applyProgress")
                return
            dialog.showCancel = false
            dialog.showOK = true
            dialog.nickname = "applied"
        }
        // the run goes on fixture by fixture in the auto-increment view
        function onOpenAICPage() {
            if (dialog.nickname === "applyProgress")
                dialog.close()
        }
    }
    readonly property url documentsFolder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.DocumentsLocation)
    FileDialog {
        id: importDialog
        title: PR.const_FC_DLG_IMPORT
        fileMode: FileDialog.OpenFiles
        nameFilters: PR.const_FC_FILTER_IMPORT
        currentFolder: view.documentsFolder
        onAccepted: view.importFiles(selectedFiles)
    }
    FolderDialog {
        id: exportDialog
        title: PR.const_FC_DLG_EXPORT
        currentFolder: view.documentsFolder
        onAccepted: {
            view.exportTo(selectedFolder)
            view.holdSelection = false
        }
        onRejected: view.holdSelection = false
    }

    // ------------------------------------------------------------ template list
    function templateClicked(index, modifiers) {
        if (!templateTable || index < 0 || index >= templateNames.length)
            return
        var ctrl = (modifiers & Qt.ControlModifier) !== 0
        if ((modifiers & Qt.ShiftModifier) !== 0) {
            if (index > anchorRow) {
                for (var r = anchorRow + 1; r <= index; ++r)
                    templateTable.selectTemplate(ctrl, true, r)
            } else {
                for (var s = index; s < anchorRow; ++s)
                    templateTable.selectTemplate(ctrl, true, s)
            }
            return
        }
        anchorRow = templateTable.selectTemplate(ctrl, false, index) ? index : -1
    }
    function templateKey(step, modifiers) {
        if (!templateTable || templateNames.length === 0)
            return
        var next = Math.max(0, Math.min(templateNames.length - 1, anchorRow + step))
        anchorRow = next
        templateTable.selectTemplate((modifiers & Qt.ControlModifier) !== 0, (modifiers & Qt.ShiftModifier) !== 0, next)
    }
    function deselectTemplates() {
        if (templateTable)
            templateTable.deselectAllTemplate()
    }

    // ------------------------------------------------------------ layout
    Connections {
        target: view.proxy
        function onLayoutChanged() { ++view.proxyRevision }
        function onModelReset() { ++view.proxyRevision }
        function onRowsInserted() { ++view.proxyRevision }
        function onRowsRemoved() { ++view.proxyRevision }
    }
    Component {
        id: cellDelegate
        SelectViewTableDelegate {
            proxy: view.proxy
            tableModel: view.templateTable
            selectionModel: view.selectionModel
            proxyRevision: view.proxyRevision
        }
    }
    TovrekTableView {
        id: table
        objectName: "fcTemplateTable"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: side.left
        anchors.margins: view.dpX(8)
        tableModel: view.proxy
        tableSelectionModel: view.selectionModel
        tableDelegate: cellDelegate
        tableStateText: view.tableStateText
        columnWidthProvider: function(column) {
            return view.templateTable && view.proxy
                    ? view.templateTable.getColumnWidth(view.proxy.getSourceModelColumn(column)) : 110
        }
        resizableColumns: true
        onColumnResized: function(column, width) { view.resizeColumn(column, width) }
    }

    Column {
        id: side
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: view.dpX(8)
        width: view.dpX(PR.const_FC_SIDE_WIDTH)
        spacing: view.dpY(8)

        Rectangle {
            id: panel
            width: parent.width
            height: side.height * 0.6
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            Rectangle {
                id: panelHeader
                anchors.left: parent.left
                anchors.right: parent.right
                height: view.dpY(PR.const_POPUP_HEADER_HEIGHT)
                color: ThemeHandler.sidePalletHeader_color
                border.width: 1
                border.color: ThemeHandler.sidePalletHeaderBorder_color
                TovrekTitleLabel {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    lbl_text: PR.const_FC_USER_TEMPLATES
                    lbl_pixelSize: Number(PR.const_FONT_SIZE_14)
                }
            }
            ListView {
                id: list
                objectName: "fcTemplateList"
                anchors.top: panelHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: TovrekScrollbar {}
                model: view.templateNames
                // losing the keyboard deselects the templates, but not to a dialog
                // that works on the selection (export, delete, their questions)
                onActiveFocusChanged: {
                    if (!activeFocus && !view.holdSelection && !dialog.visible)
                        view.deselectTemplates()
                }
                Keys.onUpPressed: function(event) { view.templateKey(-1, event.modifiers) }
                Keys.onDownPressed: function(event) { view.templateKey(1, event.modifiers) }
                Keys.onEscapePressed: view.deselectTemplates()
                delegate: Rectangle {
                    id: entry
                    required property int index
                    required property var modelData
                    readonly property bool active: view.templateActive[index] !== false
                    readonly property bool chosen: view.templateSelected[index] === true && list.activeFocus
                    objectName: "fcTemplate_" + index
                    width: list.width
                    height: view.dpY(PR.const_FC_LIST_ROW_HEIGHT)
                    enabled: active
                    color: chosen ? ThemeHandler.listviewSelected_color : ThemeHandler.listviewUnselected_color
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: view.dpX(8)
                        text: String(entry.modelData)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        opacity: entry.active ? 1.0 : 0.4
                        color: entry.chosen ? ThemeHandler.selectedText_color : ThemeHandler.text_color
                        font.family: PR.const_FONT_FAMILY
                        font.pixelSize: Number(PR.const_FONT_SIZE_12)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: function(mouse) {
                            list.forceActiveFocus()
                            view.templateClicked(entry.index, mouse.modifiers)
                        }
                    }
                }
            }
            // no template file yet: the panel says how one comes instead of standing empty
            Text {
                objectName: "fcTemplateListEmpty"
                anchors.fill: list
                anchors.margins: view.dpX(8)
                visible: list.count === 0
                text: PR.const_FC_NO_TEMPLATES
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_14)
            }
        }
        Text {
            text: PR.const_FC_ACTIONS
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_13)
            font.weight: Font.DemiBold
        }
        Repeater {
            model: [
                { name: "fcConfigure", text: PR.const_FC_CONFIGURE },
                { name: "fcCreate", text: PR.const_FC_CREATE },
                { name: "fcEdit", text: PR.const_FC_EDIT },
                { name: "fcApply", text: PR.const_FC_APPLY },
                { name: "fcDelete", text: PR.const_FC_DELETE }
            ]
            delegate: TovrekButton {
                required property var modelData
                required property int index
                objectName: modelData.name
                width: side.width
                lbl_text: modelData.text
                enabled: index === 0 ? view.configureEnabled : index === 1 ? view.createEnabled
                       : index === 2 ? view.editEnabled : index === 3 ? view.applyEnabled : view.deleteEnabled
                onClickedList: {
                    switch (index) {
                    case 0: view.configureClicked(); break
                    case 1: view.createClicked(); break
                    case 2: view.editClicked(); break
                    case 3: view.applyClicked(); break
                    case 4: view.deleteClicked(); break
                    }
                }
            }
        }
    }
    TovrekDialog {
        id: dialog
        objectName: "fcSelectDialog"
        globalConfig: view.cfg
        // a run's result carries what fixtures hold (labels) and file names as they stand
        messageTextFormat: Text.PlainText
        onOkButtonPressed: view.dialogOk()
        onCancelButtonPressed: view.dialogCancel()
    }
}
