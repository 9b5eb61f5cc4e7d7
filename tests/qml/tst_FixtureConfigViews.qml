import QtQuick
import QtQuick.Window
import QtQml.Models
import QtTest
import QVSettings 1.0
import StandInLog 1.0
import Quarvo.screenid 1.0
import "stubs"
import "stubs/TemplateListFlags.js" as Flags
import "../../qml/Views/Common" as Common
import "../../qml/Views/FixtureConfiguration" as Fc

// The select view and the auto-increment view of the fixture configuration page over
// stand-ins of the hub, the template table, the auto-increment table and their
// proxies, with a stand-in page that records how the views navigate.
TestCase {
    id: testCase
    name: "FixtureConfigViews"
    when: windowShown

    Window { id: host; width: 1400; height: 900; visible: true }

    Component { id: configComponent; Common.GlobalConfig {} }
    Component { id: hubComponent; StubTemplateHub {} }
    Component { id: vmComponent; StubParameterVM {} }
    Component { id: rdmComponent; StubRdmController {} }
    Component { id: tableComponent; StubFixtureTemplateModel {} }
    Component { id: autoComponent; StubAutoIncrement {} }
    Component { id: proxyComponent; StubParameterProxy {} }
    Component { id: selectionComponent; ItemSelectionModel {} }
    Component { id: selectViewComponent; Fc.SelectView { width: 1100; height: 800 } }
    Component { id: autoViewComponent; Fc.AutoIncrView { width: 1100; height: 800 } }
    Component {
        id: pageComponent
        QtObject {
            property int configType: 1
            property var navigated: []
            property var opened: []
            function navigateFcSubPage(view) { navigated = navigated.concat([view]) }
            function openTemplateWindow(kind, row, manufacturer, model, workingName, readFromFixture) {
                opened = opened.concat([[kind, row, manufacturer, model, workingName, readFromFixture]])
            }
        }
    }

    property var cfg: null
    property var hub: null
    property var vm: null
    property var table: null
    property var proxy: null
    property var fakePage: null

    function init() {
        SettingsBackend.reset({})
        StandInLog.reset()
        host.requestActivate()
        table = createTemporaryObject(tableComponent, testCase)
        proxy = createTemporaryObject(proxyComponent, testCase)
        hub = createTemporaryObject(hubComponent, testCase, {
            templateTableModel: table, templateTableModelSortFilter: proxy,
            fcSelectViewTableSelectionModel: createTemporaryObject(selectionComponent, testCase, { model: proxy }) })
        vm = createTemporaryObject(vmComponent, testCase)
        cfg = createTemporaryObject(configComponent, host.contentItem, {
            ctxRdmConfigure: hub, ctxRdmParameterVM: vm, ctxRdmController: createTemporaryObject(rdmComponent, testCase) })
        fakePage = createTemporaryObject(pageComponent, testCase)
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var hit = find(kids[i], name)
            if (hit)
                return hit
        }
        return null
    }
    function makeSelectView() {
        var view = createTemporaryObject(selectViewComponent, host.contentItem, { globalConfig: cfg, page: fakePage })
        verify(view !== null)
        return view
    }
    function templates(names) {
        table.getLists = names
        table.getActiveTemplatesList = names.map(function() { return true })
        table.selectedTemplate = names.map(function() { return false })
        StandInLog.setAnswer("templateTable.files", names.map(function(n) {
            var parts = n.split(" - ")
            return "Tovrek_" + parts[0] + "_" + parts[1] + ".json"
        }))
    }
    function buttons(view) {
        return ["fcConfigure", "fcCreate", "fcEdit", "fcApply", "fcDelete"].map(function(n) { return find(view, n).enabled })
    }
    function dialogOf(view) { return view.messageDialog }

    // ---------------------------------------------------------------- select view
    // Which actions a state allows; a template of another model never counts.
    function test_action_enable_rules_data() {
        return [
            { tag: "nothing", checked: 0, selected: [false, false], active: [true, true], expected: [false, false, false, false, false] },
            { tag: "rows checked", checked: 2, selected: [false, false], active: [true, true], expected: [true, true, false, false, false] },
            { tag: "one template only", checked: 0, selected: [true, false], active: [true, true], expected: [false, false, false, false, true] },
            { tag: "row and template", checked: 1, selected: [false, true], active: [true, true], expected: [true, true, true, true, true] },
            { tag: "two templates", checked: 1, selected: [true, true], active: [true, true], expected: [true, true, false, false, true] },
            { tag: "template of another model", checked: 1, selected: [true, false], active: [false, true], expected: [true, true, false, false, true] },
        ]
    }
    function test_action_enable_rules(data) {
        templates(["Beam 1 - Show", "Beam 1 - Tour"])
        var view = makeSelectView()
        table.fixture_selectionCount = data.checked
        table.getActiveTemplatesList = data.active
        Flags.setFlags(table, data.selected)
        compare(buttons(view), data.expected)
    }

    // A row that is no longer checked when an action runs: the notice, no window.
    function test_no_fixture_notice_data() {
        return [ { tag: "configure", name: "configureClicked" }, { tag: "create", name: "createClicked" },
                 { tag: "edit", name: "editClicked" }, { tag: "apply", name: "applyClicked" } ]
    }
    function test_no_fixture_notice(data) {
        templates(["Beam 1 - Show"])
        var view = makeSelectView()
        table.fixture_selectionCount = 1
        Flags.setFlags(table, [true])
        StandInLog.setAnswer("templateTable.selectedRow", -1)
        view[data.name]()
        var dialog = dialogOf(view)
        tryVerify(function() { return dialog.visible })
        compare(dialog.headingText, "No Fixture Selected")
        compare(dialog.messageText, "No Fixture Selected. Please try again after select")
        compare(fakePage.opened, [])
        compare(StandInLog.count("RDM_ConfigureObj.applySettingsTemplate"), 0)
        compare(StandInLog.count("templateTable.snapshot"), 0)
    }

    // Configure, create and edit open the window with the row's names; configure takes
    // a fresh snapshot and reads the fixture only for one row of one fixture.
    function test_window_openers_data() {
        return [
            { tag: "configure one fixture", name: "fcConfigure", checked: 1, quantity: 1,
              opened: ["configure", 2, "Tovrek", "Beam_1", "TempFile.json", true], snapshot: ["clear", "store"] },
            { tag: "configure a group", name: "fcConfigure", checked: 1, quantity: 3,
              opened: ["configure", 2, "Tovrek", "Beam_1", "TempFile.json", false], snapshot: ["clear", "store"] },
            { tag: "configure two rows", name: "fcConfigure", checked: 2, quantity: 1,
              opened: ["configure", 2, "Tovrek", "Beam_1", "TempFile.json", false], snapshot: ["clear", "store"] },
            { tag: "create", name: "fcCreate", checked: 1, quantity: 1,
              opened: ["create", 2, "Tovrek", "Beam_1", "TempFile.json", false], snapshot: [] },
            { tag: "edit", name: "fcEdit", checked: 1, quantity: 1, template: true, model: "Beam 1",
              opened: ["edit", 2, "Tovrek", "Beam 1", "Tour 2.json", false], snapshot: [] },
        ]
    }
    function test_window_openers(data) {
        // a model name may hold "_"
        templates(["Beam 1 - Tour 2"])
        var view = makeSelectView()
        StandInLog.setAnswer("templateTable.selectedRow", 2)
        StandInLog.setAnswer("templateTable.quantity", data.quantity)
        StandInLog.setAnswer("templateTable.model", data.model || "Beam_1")
        table.fixture_selectionCount = data.checked
        if (data.template)
            Flags.setFlags(table, [true])
        mouseClick(find(view, data.name))
        var dialog = dialogOf(view)
        verify(dialog.visible)
        compare(dialog.headingText, "Loading")
        compare(dialog.messageText, "Please Wait")
        tryVerify(function() { return fakePage.opened.length === 1 })
        compare(fakePage.opened[0], data.opened)
        compare(StandInLog.of("templateTable.snapshot"), data.snapshot)
        tryVerify(function() { return !dialog.visible })
    }
    // The template's working name is what follows the file's last "_" (a name holds
    // none; manufacturer and model may), with the file's own extension.
    function test_edit_working_name_data() {
        return [
            { tag: "three parts", file: "Tovrek_Beam 1_Show.JSON", working: "Show.JSON" },
            { tag: "model holding _", file: "Tovrek_Beam_1_Show.json", working: "Show.json" },
            { tag: "manufacturer holding _", file: "Big_Tovrek_Beam_Show.json", working: "Show.json" }
        ]
    }
    function test_edit_working_name(data) {
        templates(["Beam 1 - Show"])
        StandInLog.setAnswer("templateTable.files", [data.file])
        var view = makeSelectView()
        table.fixture_selectionCount = 1
        Flags.setFlags(table, [true])
        compare(view.selectedWorkingName(), data.working)
    }

    // Apply: a fresh snapshot, the run with the model and the template's file, the
    // progress in the dialog, Cancel aborts; the end offers OK; a refused run says so.
    function test_apply() {
        templates(["Beam 1 - Show", "Beam 1 - Tour"])
        var view = makeSelectView()
        table.fixture_selectionCount = 1
        Flags.setFlags(table, [false, true])
        hub.settingsTemplateProgressMsg = "Preparing"
        mouseClick(find(view, "fcApply"))
        compare(StandInLog.of("templateTable.snapshot"), ["clear", "store"])
        compare(StandInLog.of("RDM_ConfigureObj.applySettingsTemplate"), [["Beam 1", "Tovrek_Beam 1_Tour.json"]])
        var dialog = dialogOf(view)
        verify(dialog.visible)
        compare(dialog.headingText, "Apply Template")
        verify(dialog.showCancel)
        hub.settingsTemplateProgressMsg = "Writing DMX Mode"
        hub.settingsTemplateProgress = 40
        compare(dialog.messageText, "Writing DMX Mode")
        compare(dialog.progressValue, 40)
        view.dialogCancel()
        compare(StandInLog.count("RDM_ConfigureObj.abortSettingsTemplate"), 1)
        // cancelled: the dialog stays until the run ends, then tells what it did
        verify(dialog.visible)
        verify(!dialog.showCancel)
        verify(!dialog.showOK)
        hub.settingsTemplateProgressMsg = "Failed To Apply Settings Template To Beam 1\n1 of 2 fixtures failed: "
                                          + "0x7ff440000022: not sent DMX Mode"
        hub.settingTemplateDone(false)
        verify(dialog.visible)
        verify(dialog.showOK)
        compare(dialog.progressValue, 40)
        verify(dialog.messageText.indexOf("not sent DMX Mode") > 0)
        // the run's text carries what fixtures hold (a label "<b>") as it stands
        compare(dialog.messageTextFormat, Text.PlainText)
        view.dialogOk()
        verify(!dialog.visible)

        mouseClick(find(view, "fcApply"))
        hub.settingsTemplateProgressMsg = "Successfully Applied Settings Template To Beam 1"
        hub.settingTemplateDone(true)
        verify(dialog.visible)
        verify(dialog.showOK)
        verify(!dialog.showCancel)
        compare(dialog.messageText, "Successfully Applied Settings Template To Beam 1")
        view.dialogOk()
        verify(!dialog.visible)
        compare(StandInLog.count("RDM_ConfigureObj.abortSettingsTemplate"), 1)

        // a run that goes on in the auto-increment view closes the progress
        mouseClick(find(view, "fcApply"))
        hub.openAICPage()
        verify(!dialog.visible)

        StandInLog.setAnswer("RDM_ConfigureObj.applySettingsTemplate", false)
        mouseClick(find(view, "fcApply"))
        compare(dialog.headingText, "Apply Template")
        verify(!dialog.showProgress)
        verify(dialog.messageText.indexOf("still being written") > 0)
    }

    // Delete asks first, deletes every selected template in one pass (the list is told
    // once, not once per template), and offers a retry when some failed.
    function test_delete() {
        templates(["Beam 1 - A", "Beam 1 - B", "Beam 1 - C", "Beam 1 - D"])
        var view = makeSelectView()
        Flags.setFlags(table, [true, true, false, true])
        mouseClick(find(view, "fcDelete"))
        var dialog = dialogOf(view)
        compare(dialog.headingText, "Delete Template")
        compare(dialog.messageText, "Are you sure to delete the Template(s)?")
        verify(dialog.showCancel)
        view.dialogCancel()
        compare(StandInLog.count("templateTable.deleteSelectedTemplates"), 0)

        StandInLog.setAnswer("templateTable.deleteFails", ["Beam 1 - D"])
        var listNotices = 0
        var counter = function() { ++listNotices }
        table.getListsChanged.connect(counter)
        mouseClick(find(view, "fcDelete"))
        view.dialogOk()
        table.getListsChanged.disconnect(counter)
        compare(StandInLog.count("templateTable.deleteSelectedTemplates"), 1)
        compare(StandInLog.count("templateTable.deleteSelectedTemplate"), 0)
        compare(listNotices, 1)
        compare(table.getLists, ["Beam 1 - C", "Beam 1 - D"])
        compare(dialog.headingText, "Delete Templates")
        // the templates still there are named, not only counted
        compare(dialog.messageText, "Failed to delete some Template(s)\n Do you want to Retry?\nBeam 1 - D")
        // a retry names what fails this time, each on its line
        Flags.setFlags(table, [true, true])
        StandInLog.setAnswer("templateTable.deleteFails", ["Beam 1 - C", "Beam 1 - D"])
        view.dialogOk()
        compare(dialog.messageText, "Failed to delete some Template(s)\n Do you want to Retry?\nBeam 1 - C\nBeam 1 - D")
        Flags.setFlags(table, [false, true])
        StandInLog.setAnswer("templateTable.deleteFails", [])
        view.dialogOk()
        compare(table.getLists, ["Beam 1 - C"])
        compare(dialog.headingText, "Delete Templates")
        compare(dialog.messageText, "Successfully Deleted Selected Template")
    }

    // Import and export: each result's message; "already exists" asks, and OK repeats
    // with overwrite (the import for the files it skipped, the export for the same
    // folder). A successful import re-lists the templates.
    function test_import_export_results_data() {
        return [
            { tag: "import done", op: "import", first: 1, heading: "Import Template",
              text: "Successfully Imported Selected Template", rechecks: 1 },
            // the files copied beside a failure are listed at once, and one left out
            // for its name is named with the failures
            { tag: "import failed", op: "import", first: 0, heading: "Import Template",
              text: "Failed To Import Selected Template\nTour.json: the file does not exist\nShow,1.json: "
                    + "a template of this name exists; it was left as it was", rechecks: 1 },
            { tag: "import exists then done", op: "import", first: 2, second: 1, heading: "Import Template",
              text: "Successfully Imported Selected Template", rechecks: 1 },
            { tag: "import exists then failed", op: "import", first: 2, second: 0, heading: "Import Template",
              text: "Failed To Import Selected Template\nTour.json: the file does not exist", rechecks: 1 },
            // the others were copied before the question
            { tag: "import exists, not replaced", op: "import", first: 2, cancel: true, heading: "File already exist",
              text: " A file or folder with the same name already exists in the folder. \nReplacing it will overwrite its current contents.\nDo you want to replace it ?",
              rechecks: 1 },
            { tag: "export done", op: "export", first: 1, heading: "Export Template",
              text: "Successfully Exported Selected Template" },
            // each template not exported is named with why, and one left alone for its
            // name too: the others were copied
            { tag: "export failed", op: "export", first: 0, heading: "Export Template",
              text: "Failed Exported Selected Template\nTour.json: the copy failed (No space left on device)\n"
                    + "Show.json: a file of this name is in the folder; it was left as it was" },
            { tag: "export exists then failed", op: "export", first: 2, second: 0, overwriteKept: [],
              heading: "Export Template",
              text: "Failed Exported Selected Template\nTour.json: the copy failed (No space left on device)" },
            { tag: "export exists then done", op: "export", first: 2, second: 1, heading: "Export Template",
              text: "Successfully Exported Selected Template" },
        ]
    }
    function test_import_export_results(data) {
        templates(["Beam 1 - Show"])
        var view = makeSelectView()
        Flags.setFlags(table, [true])
        StandInLog.setAnswer("templateTable." + data.op, data.first)
        StandInLog.setAnswer("templateTable." + data.op + "Overwrite", data.second)
        StandInLog.setAnswer("templateTable.skipped", ["/home/u/Show,1.json"])
        // what the table says of a failed import: each file, with why
        StandInLog.setAnswer("templateTable.failed", ["Tour.json: the file does not exist"])
        // and of a failed export
        StandInLog.setAnswer("templateTable.exportFailed", ["Tour.json: the copy failed (No space left on device)"])
        StandInLog.setAnswer("templateTable.exportKept", ["Show.json"])
        if (data.op === "import")
            view.importFiles(["file:///home/u/Show,1.json", "file:///home/u/Tour.json"])
        else
            view.exportTo("file:///home/u/out")
        var dialog = dialogOf(view)
        if (data.first === 2) {
            compare(dialog.headingText, data.op === "import" ? "File already exist" : "Export File already exist")
            compare(dialog.messageText, " A file or folder with the same name already exists in the folder. \nReplacing it will overwrite its current contents.\nDo you want to replace it ?")
            // the replacing export leaves nothing alone
            if (data.overwriteKept !== undefined)
                StandInLog.setAnswer("templateTable.exportKept", data.overwriteKept)
            if (data.cancel === true)
                view.dialogCancel()
            else
                view.dialogOk()
        }
        compare(dialog.headingText, data.heading)
        compare(dialog.messageText, data.text)
        if (data.op === "import") {
            var calls = StandInLog.of("templateTable.importSelectedTemplate")
            compare(calls[0], [["file:///home/u/Show,1.json", "file:///home/u/Tour.json"], false])
            if (data.first === 2 && data.cancel !== true)
                compare(calls[1], [["/home/u/Show,1.json"], true])
            compare(calls.length, data.first === 2 && data.cancel !== true ? 2 : 1)
            compare(StandInLog.count("templateTable.checkForTemplatesListAndUpdate"), data.rechecks)
        } else {
            var exports = StandInLog.of("templateTable.exportSelectedTemplate")
            compare(exports[0], ["file:///home/u/out", false])
            if (data.first === 2)
                compare(exports[1], ["file:///home/u/out", true])
        }
    }
    // A factory default the table could not write is shown, naming its file.
    function test_factory_default_not_saved_is_shown() {
        templates(["Beam 1 - Show"])
        var view = makeSelectView()
        table.factoryDefaultNotSaved("Tovrek_Beam 1_Factory Default.json")
        var dialog = dialogOf(view)
        compare(dialog.headingText, "STATUS")
        compare(dialog.messageText, "Failed To Create Template\nTovrek_Beam 1_Factory Default.json")
    }
    // The window menu's entries open the dialogs, which start in the documents folder.
    function test_menu_opens_the_dialogs() {
        templates(["Beam 1 - Show"])
        var view = makeSelectView()
        verify(String(view.importDialog.currentFolder).indexOf("file:///") === 0)
        compare(String(view.importDialog.currentFolder), String(view.exportDialog.currentFolder))
        compare(view.importDialog.title, "Select template file to import")
        compare(view.exportDialog.title, "Select directory to export template")
        compare(view.importDialog.nameFilters, ["Template files (*.json)"])
        cfg.importTemplate()
        tryVerify(function() { return view.importDialog.visible })
        view.importDialog.reject()
        // export needs a selected template
        cfg.exportTemplate()
        wait(0)
        verify(!view.exportDialog.visible)
        Flags.setFlags(table, [true])
        cfg.exportTemplate()
        tryVerify(function() { return view.exportDialog.visible })
        view.exportDialog.reject()
    }
    // The folder dialog takes the keyboard from the list: the selection it exports stays.
    function test_export_keeps_the_selection() {
        templates(["Beam 1 - Show", "Beam 1 - Tour"])
        var view = makeSelectView()
        var entry = null
        tryVerify(function() { entry = find(view, "fcTemplate_1"); return entry !== null && entry.height > 0 })
        mouseClick(entry)
        verify(view.templateList.activeFocus)
        compare(table.selectionCount, 1)
        cfg.exportTemplate()
        tryVerify(function() { return view.exportDialog.visible })
        // (whatever takes the keyboard while the dialog is open)
        view.forceActiveFocus()
        verify(!view.templateList.activeFocus)
        compare(table.selectionCount, 1)
        view.exportDialog.accept()
        compare(StandInLog.count("templateTable.exportSelectedTemplate"), 1)
        compare(StandInLog.count("templateTable.deselectAllTemplate"), 0)
        verify(!view.holdSelection)
    }

    // Clicks on the list: plain, Ctrl and Shift to the table, with the anchor; arrow
    // keys move the anchor; Escape and leaving the list deselect.
    function test_template_list_clicks() {
        templates(["M - A", "M - B", "M - C", "M - D", "M - E"])
        var view = makeSelectView()
        var entry = null
        tryVerify(function() { entry = find(view, "fcTemplate_1"); return entry !== null && entry.height > 0 })
        mouseClick(entry)
        compare(StandInLog.of("templateTable.selectTemplate"), [[false, false, 1]])
        compare(view.anchorRow, 1)
        verify(entry.chosen)
        mouseClick(find(view, "fcTemplate_3"), 5, 5, Qt.LeftButton, Qt.ShiftModifier)
        compare(StandInLog.of("templateTable.selectTemplate").slice(1), [[false, true, 2], [false, true, 3]])
        compare(table.selectedTemplate, [false, true, true, true, false])
        mouseClick(find(view, "fcTemplate_0"), 5, 5, Qt.LeftButton, Qt.ShiftModifier)
        compare(StandInLog.of("templateTable.selectTemplate").slice(3), [[false, true, 0]])
        // Ctrl toggles the clicked one; a click that leaves it deselected drops the anchor
        mouseClick(find(view, "fcTemplate_2"), 5, 5, Qt.LeftButton, Qt.ControlModifier)
        compare(table.selectedTemplate, [true, true, false, true, false])
        compare(view.anchorRow, -1)
        mouseClick(find(view, "fcTemplate_4"), 5, 5, Qt.LeftButton, Qt.ControlModifier)
        compare(view.anchorRow, 4)
        compare(table.selectionCount, 4)
        // arrows move the anchor within the list
        keyClick(Qt.Key_Down)
        compare(view.anchorRow, 4)
        keyClick(Qt.Key_Up)
        compare(view.anchorRow, 3)
        compare(table.selectedTemplate, [false, false, false, true, false])
        keyClick(Qt.Key_Escape)
        compare(table.selectionCount, 0)
        mouseClick(find(view, "fcTemplate_0"))
        compare(table.selectionCount, 1)
        view.forceActiveFocus()
        compare(table.selectionCount, 0)
        // a template of another model is drawn disabled and takes no click
        table.getActiveTemplatesList = [false, true, true, true, true]
        var calls = StandInLog.count("templateTable.selectTemplate")
        mouseClick(find(view, "fcTemplate_0"))
        compare(StandInLog.count("templateTable.selectTemplate"), calls)
    }

    // Table cells: the Select tick calls valueChanged with the source row, a double
    // click toggles; the Label column edits; fixture texts are plain; "N/A" disabled.
    function test_table_cells() {
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 0)
        proxy.append({ fixtureData: false, selection: false, modified: false, EnableButton: true })
        vm.discoveredFixtureCount = 1
        var view = makeSelectView()
        var tick = null
        tryVerify(function() { tick = find(view, "fcSelectTick_0"); return tick !== null && tick.visible })
        mouseClick(tick)
        compare(StandInLog.of("templateTable.valueChanged"), [[0, 0, true]])
        // a double click beside the tick toggles it too; a click selects the cell
        mouseDoubleClickSequence(tick.parent, 2, 2)
        compare(StandInLog.of("templateTable.valueChanged")[1], [0, 0, true])
        verify(hub.fcSelectViewTableSelectionModel.isSelected(proxy.index(0, 0)))
        proxy.setProperty(0, "EnableButton", false)
        verify(!tick.enabled)
    }
    function test_label_cell() {
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 4)
        proxy.append({ fixtureData: "<b>Spot</b>", selection: false, modified: false, EnableButton: true })
        vm.discoveredFixtureCount = 1
        var view = makeSelectView()
        var cell = null
        tryVerify(function() { cell = find(view, "fcCell_0_4"); return cell !== null && cell.visible })
        var text = find(cell, "fcCellText")
        compare(text.text, "<b>Spot</b>")
        compare(text.textFormat, Text.PlainText)
        mouseDoubleClickSequence(cell)
        var editor = null
        tryVerify(function() { editor = find(cell, "fcLabelEditor"); return editor !== null })
        editor.text = "Spot 9"
        editor.accepted()
        compare(StandInLog.of("templateTable.valueChanged"), [[0, 4, "Spot 9"]])
        proxy.setProperty(0, "fixtureData", "N/A")
        verify(!cell.enabled)
    }
    function test_table_state_text() {
        var view = makeSelectView()
        compare(view.tableStateText, "No Fixtures Discovered")
        vm.discoveredFixtureCount = 3
        compare(view.tableStateText, "No fixtures matching current fixture filter")
    }

    // An empty template list says so and how one comes, instead of an empty panel.
    function test_template_list_empty_says_so() {
        templates([])
        var view = makeSelectView()
        var empty = find(view, "fcTemplateListEmpty")
        verify(empty !== null, "the list has an empty-state text")
        verify(empty.visible)
        compare(empty.text, "No templates yet: CREATE TEMPLATE makes one for the ticked fixture, \"Import Fixture Configuration\" adds a file")
        templates(["Beam 1 - C"])
        verify(!empty.visible, "a template in the list hides it")
    }

    // ---------------------------------------------------------------- auto-increment view
    function makeAutoView(rows) {
        var auto = createTemporaryObject(autoComponent, testCase)
        var autoProxy = createTemporaryObject(proxyComponent, testCase)
        for (var i = 0; i < rows; ++i) {
            auto.append({ parameterValue: "Spot " + (i + 1) })
            autoProxy.append({ parameterValue: "Spot " + (i + 1), selection: false, progressValue: 0, writeFailure: "",
                             writeNote: "" })
        }
        hub.autoIncrTableModel = auto
        hub.autoIncrModelSortFilter = autoProxy
        var view = createTemporaryObject(autoViewComponent, host.contentItem, { globalConfig: cfg, page: fakePage, visible: false })
        verify(view !== null)
        return view
    }
    function autoButtons(view) {
        return ["fcAutoPrevious", "fcAutoNext", "fcAutoIgnore", "fcAutoCancel", "fcAutoDone"].map(function(n) {
            return find(view, n).enabled })
    }

    // Which buttons a run allows.
    function test_auto_buttons_data() {
        return [
            { tag: "one row", rows: 1, done: false, expected: [true, true, false, true, false] },
            { tag: "two rows", rows: 2, done: false, expected: [true, true, true, true, false] },
            { tag: "all done", rows: 2, done: true, expected: [true, true, false, true, true] },
        ]
    }
    function test_auto_buttons(data) {
        var view = makeAutoView(data.rows)
        hub.autoIncrTableModel.doneStatus = data.done
        compare(autoButtons(view), data.expected)
    }

    // The buttons' calls; DONE drops the snapshot and the rows and goes back to the
    // select view; Cancel goes back to the view the run came from.
    function test_auto_button_calls() {
        var view = makeAutoView(3)
        view.visible = true
        StandInLog.reset()
        mouseClick(find(view, "fcAutoPrevious"))
        mouseClick(find(view, "fcAutoNext"))
        mouseClick(find(view, "fcAutoIgnore"))
        compare(StandInLog.of("autoIncr"), ["prevFixture", "nextFixture", "ignoreFixture"])
        mouseClick(find(view, "fcAutoDone"))
        compare(StandInLog.count("autoIncr"), 3)
        hub.autoIncrTableModel.doneStatus = true
        mouseClick(find(view, "fcAutoDone"))
        compare(StandInLog.of("templateTable.snapshot"), ["clear"])
        compare(StandInLog.of("autoIncr")[3], "clearAutoChkBuffer")
        compare(fakePage.navigated, [ScreenIds.fcSelect])
        fakePage.configType = 2
        mouseClick(find(view, "fcAutoCancel"))
        fakePage.configType = 1
        mouseClick(find(view, "fcAutoCancel"))
        compare(fakePage.navigated, [ScreenIds.fcSelect, ScreenIds.fcCreateEdit, ScreenIds.fcSelect])
    }

    // Showing and hiding reach the table and the identify mode; a new run's table that
    // arrives while the view is shown is told at once.
    function test_auto_visibility() {
        var view = makeAutoView(2)
        compare(StandInLog.of("autoIncr"), [])
        view.visible = true
        compare(StandInLog.of("autoIncr"), ["visibilityChange true"])
        compare(StandInLog.of("RDM_ControllerObj.notifyFixtureIdentifyModeChange"), [true])
        view.visible = false
        compare(StandInLog.of("autoIncr"), ["visibilityChange true", "visibilityChange false", "deselectAllCellsInTable"])
        compare(StandInLog.of("RDM_ControllerObj.notifyFixtureIdentifyModeChange"), [true, false])
        view.visible = true
        var next = createTemporaryObject(autoComponent, testCase)
        StandInLog.reset()
        hub.autoIncrTableModel = next
        compare(StandInLog.of("autoIncr"), ["visibilityChange true"])
    }

    // A click on a row's bar writes it, not while a write runs; refusals show in STATUS.
    function test_auto_row_click() {
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 1)
        var view = makeAutoView(2)
        view.visible = true
        var cell = null
        tryVerify(function() { cell = find(view, "fcAutoCell_1_1"); return cell !== null && cell.visible })
        mouseClick(cell)
        compare(StandInLog.of("autoIncr").filter(function(c) { return c.indexOf("clicked") === 0 }), ["clickedOnCell 1"])
        hub.autoIncrTableModel.updateStatus = true
        mouseClick(cell)
        compare(StandInLog.of("autoIncr").filter(function(c) { return c.indexOf("clicked") === 0 }), ["clickedOnCell 1"])
        hub.autoIncrTableModel.writeRefused("<b>Something went wrong, Please retry</b>")
        var status = find(view, "fcAutoStatus")
        compare(status.text, "<b>Something went wrong, Please retry</b>")
        compare(status.textFormat, Text.PlainText)
        // The refusal speaks of the write that ended; the next write starts without it,
        // so that a row written again is never shown as not written.
        hub.autoIncrTableModel.updateStatus = false
        compare(status.text, "<b>Something went wrong, Please retry</b>")
        hub.autoIncrTableModel.updateStatus = true
        compare(status.text, "")
    }

    // A row written with values the fixture acknowledged that were not read back is
    // named in STATUS as the run's notes name it, until the next write starts.
    function test_auto_written_not_read_back() {
        var view = makeAutoView(2)
        view.visible = true
        var status = find(view, "fcAutoStatus")
        var note = "Row 1 written: 0x7ff440000031: Fixture ID acknowledged, not read back (no answer)"
        hub.autoIncrTableModel.updateStatus = true
        hub.autoIncrTableModel.writeNoted(note)
        hub.autoIncrTableModel.updateStatus = false
        compare(status.text, note)
        hub.autoIncrTableModel.updateStatus = true
        compare(status.text, "")
    }

    // Entries of the template the run left out (the window does not show them) are named
    // in STATUS from the start, and stay named below a write's refusal and after it.
    function test_auto_left_out_entries() {
        var view = makeAutoView(2)
        var notes = "Patch / Subnet Mask: left out, the template window does not show it"
        hub.autoIncrTableModel.leftOutText = notes
        view.visible = true
        var status = find(view, "fcAutoStatus")
        compare(status.text, notes)
        hub.autoIncrTableModel.updateStatus = true
        compare(status.text, notes)
        hub.autoIncrTableModel.writeRefused("Row 1 not written: 0x7ff440000031: refused Fixture ID")
        hub.autoIncrTableModel.updateStatus = false
        compare(status.text, "Row 1 not written: 0x7ff440000031: refused Fixture ID\n" + notes)
        hub.autoIncrTableModel.updateStatus = true
        compare(status.text, notes)
    }

    // The Done cell: a tick for a written row, a warning mark for a row whose write was
    // refused or unanswered, neither for a row not written yet. A row written with values
    // the fixture acknowledged that were not read back is no plain tick: the note's mark
    // stands beside it.
    function test_auto_done_cell_data() {
        var unread = "0x7ff440000031: Fixture ID acknowledged, not read back (no answer)"
        return [
            { tag: "written", done: true, failure: "", note: "", tick: true, mark: false, noted: false },
            { tag: "refused", done: false, failure: "0x7ff440000031: refused Fixture ID (NACK reason 0x0006)",
              note: "", tick: false, mark: true, noted: false },
            { tag: "not written yet", done: false, failure: "", note: "", tick: false, mark: false, noted: false },
            { tag: "written, not read back", done: true, failure: "", note: unread, tick: true, mark: false,
              noted: true },
        ]
    }
    function test_auto_done_cell(data) {
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 7)
        var view = makeAutoView(0)
        hub.autoIncrTableModel.append({ parameterValue: data.done })
        hub.autoIncrModelSortFilter.append({ parameterValue: data.done, selection: false, progressValue: 0,
                                             writeFailure: data.failure, writeNote: data.note })
        view.visible = true
        var cell = null
        tryVerify(function() { cell = find(view, "fcAutoCell_0_7"); return cell !== null && cell.visible })
        compare(find(cell, "fcAutoDoneTick").visible, data.tick)
        compare(find(cell, "fcAutoFailedMark").visible, data.mark)
        var notedMark = find(cell, "fcAutoNotedMark")
        compare(notedMark !== null && notedMark.visible, data.noted)
    }

    // A value cell: a full bar for a value the fixture took; for one it refused, left
    // unanswered or never got, an empty bar with the warning mark; a value not reached
    // yet has neither.
    function test_auto_value_cell_data() {
        return [
            { tag: "written", progress: 100, failure: "", note: "", bar: 100, mark: false, noted: false },
            { tag: "refused", progress: 0, failure: "0x7ff440000031: refused Fixture ID (NACK reason 0x0006)",
              note: "", bar: 0, mark: true, noted: false },
            { tag: "not reached yet", progress: 0, failure: "", note: "", bar: 0, mark: false, noted: false },
            // acknowledged, so its bar reads full, but marked: nothing confirmed it is held
            { tag: "acknowledged, not read back", progress: 100, failure: "",
              note: "0x7ff440000031: Fixture ID acknowledged, not read back (no answer)", bar: 100, mark: false,
              noted: true },
        ]
    }
    function test_auto_value_cell(data) {
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 2)
        var view = makeAutoView(0)
        hub.autoIncrTableModel.append({ parameterValue: 10000 })
        hub.autoIncrModelSortFilter.append({ parameterValue: 10000, selection: false, progressValue: data.progress,
                                             writeFailure: data.failure, writeNote: data.note })
        view.visible = true
        var cell = null
        tryVerify(function() { cell = find(view, "fcAutoCell_0_2"); return cell !== null && cell.visible })
        compare(find(cell, "fcAutoBar").value, data.bar)
        compare(find(cell, "fcAutoFailedMark").visible, data.mark)
        var notedMark = find(cell, "fcAutoNotedMark")
        compare(notedMark !== null && notedMark.visible, data.noted)
        compare(find(cell, "fcAutoDoneTick").visible, false)
    }

    // ---------------------------------------------------------------- column widths
    // A dragged header border hands the source column's new width to the view's own
    // table, and the cells are laid out again with what the table then answers.
    function test_column_resize_data() {
        return [
            { tag: "template table", auto: false, key: "templateTable", cell: "fcCell_0_2" },
            { tag: "auto-increment table", auto: true, key: "autoIncr", cell: "fcAutoCell_0_2" },
        ]
    }
    function test_column_resize(data) {
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 2)
        var view
        if (data.auto) {
            view = makeAutoView(1)
            view.visible = true
        } else {
            proxy.append({ fixtureData: "Spot", selection: false, modified: false, EnableButton: true })
            vm.discoveredFixtureCount = 1
            view = makeSelectView()
        }
        var cellWidth = function() {
            var cell = find(view, data.cell)
            return cell !== null && cell.visible ? cell.width : -1
        }
        tryVerify(function() { return cellWidth() === 110 })
        var handle = null
        tryVerify(function() { handle = find(view, "columnResizeHandle"); return handle !== null && handle.visible })
        mousePress(handle, 3, handle.height / 2)
        mouseMove(handle, 43, handle.height / 2)
        mouseRelease(handle, 43, handle.height / 2)
        compare(StandInLog.of(data.key + ".setColumnWidth"), [[2, 150]])
        tryVerify(function() { return cellWidth() === 150 })
    }
}
