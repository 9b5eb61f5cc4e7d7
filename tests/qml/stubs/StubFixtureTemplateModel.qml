import QtQml
import StandInLog 1.0
import "TemplateListFlags.js" as Flags

// Stand-in for the template table ("RDM_ConfigureObj.templateTableModel") as the
// select view uses it. The rows the view shows are the stand-in proxy's; this object
// answers the row accessors and keeps the template list: display names in getLists,
// their files in the answer "templateTable.files", and selection flags that follow
// the clicks as the real list does (a plain click selects one, Ctrl toggles, Shift
// adds). File operations answer "templateTable.import", "templateTable.export" (first
// call) and "...Overwrite" (the confirmed one); "templateTable.deleteFails" lists the
// display names whose deletion fails. The template clicked last is kept as the answer
// "templateTable.lastClicked".
QtObject {
    id: table
    property var getLists: []
    property var selectedTemplate: []
    property int selectionCount: 0
    property string getSelectedTemplate: ""
    property int fixture_selectionCount: 0
    property var getActiveTemplatesList: []
    signal valueModified(string parameter)
    signal factoryDefaultNotSaved(string fileName)
    // the table's rows coming and going (the template window follows its row)
    signal rowsInserted(var parent, int first, int last)
    signal rowsRemoved(var parent, int first, int last)
    signal modelReset()

    function selectTemplate(isCntl, isShift, row) {
        StandInLog.record("templateTable.selectTemplate", [isCntl, isShift, row])
        if (row < 0 || row >= getLists.length)
            return false
        var flags = []
        for (var i = 0; i < getLists.length; ++i)
            flags.push(!isCntl && !isShift ? false : selectedTemplate[i] === true)
        // a plain click on the template clicked last deselects it; Shift always selects
        var last = StandInLog.answer("templateTable.lastClicked", -1)
        flags[row] = isShift || (!flags[row] && last !== row)
        StandInLog.setAnswer("templateTable.lastClicked", flags[row] ? row : -1)
        Flags.setFlags(table, flags)
        return flags[row]
    }
    function deselectAllTemplate() {
        StandInLog.record("templateTable.deselectAllTemplate", true)
        Flags.setFlags(table, getLists.map(function() { return false }))
    }
    function getSelectedTemplateFileName() {
        if (selectionCount !== 1)
            return ""
        return StandInLog.answer("templateTable.files", [])[selectedTemplate.indexOf(true)] || ""
    }
    function deleteSelectedTemplate(row) {
        StandInLog.record("templateTable.deleteSelectedTemplate", row)
        if (row < 0 || row >= getLists.length)
            return 0
        if (selectedTemplate[row] !== true)
            return 2
        if (StandInLog.answer("templateTable.deleteFails", []).indexOf(getLists[row]) >= 0)
            return 0
        var names = getLists.slice()
        var flags = selectedTemplate.slice()
        var active = getActiveTemplatesList.slice()
        names.splice(row, 1)
        flags.splice(row, 1)
        active.splice(row, 1)
        getLists = names
        getActiveTemplatesList = active
        selectedTemplate = flags
        return 1
    }
    // every selected template in one pass; those whose deletion fails stay, selected
    function deleteSelectedTemplates() {
        StandInLog.record("templateTable.deleteSelectedTemplates", true)
        var fails = StandInLog.answer("templateTable.deleteFails", [])
        var names = [], flags = [], active = [], stayed = []
        for (var i = 0; i < getLists.length; ++i) {
            if (selectedTemplate[i] === true && fails.indexOf(getLists[i]) < 0)
                continue
            if (selectedTemplate[i] === true)
                stayed.push(getLists[i])
            names.push(getLists[i])
            flags.push(selectedTemplate[i] === true)
            active.push(getActiveTemplatesList[i])
        }
        if (names.length !== getLists.length) {
            getLists = names
            getActiveTemplatesList = active
            Flags.setFlags(table, flags)
        }
        return stayed
    }
    function exportSelectedTemplate(exportFilePath, overwrite) {
        StandInLog.record("templateTable.exportSelectedTemplate", [String(exportFilePath), overwrite === true])
        return StandInLog.answer(overwrite === true ? "templateTable.exportOverwrite" : "templateTable.export", 1)
    }
    function importSelectedTemplate(importFilePath, overwrite) {
        var paths = typeof importFilePath === "string" ? [importFilePath]
                  : Array.prototype.map.call(importFilePath, function(p) { return String(p) })
        StandInLog.record("templateTable.importSelectedTemplate", [paths, overwrite === true])
        return StandInLog.answer(overwrite === true ? "templateTable.importOverwrite" : "templateTable.import", 1)
    }
    function getPrevIgnoreList() { return StandInLog.answer("templateTable.skipped", []) }
    function getFailedImports() { return StandInLog.answer("templateTable.failed", []) }
    function getKeptExports() { return StandInLog.answer("templateTable.exportKept", []) }
    function getFailedExports() { return StandInLog.answer("templateTable.exportFailed", []) }
    function checkForTemplatesListAndUpdate() { StandInLog.record("templateTable.checkForTemplatesListAndUpdate", true) }
    function storeFixtureUID() { StandInLog.record("templateTable.snapshot", "store") }
    function clearFixtureUID() { StandInLog.record("templateTable.snapshot", "clear") }
    function valueChanged(row, column, variantData) { StandInLog.record("templateTable.valueChanged", [row, column, variantData]) }
    function getSelectedRow() { return StandInLog.answer("templateTable.selectedRow", fixture_selectionCount > 0 ? 0 : -1) }
    function getDeductedQty(row) { return StandInLog.answer("templateTable.quantity", 1) }
    function getFixtureManufacturerName(row) { return StandInLog.answer("templateTable.manufacturer", "Tovrek") }
    function getFixtureModelName(row) { return StandInLog.answer("templateTable.model", "Beam 1") }
    function getAvaialbeDMXModesList(row) { return ["1: Basic 16ch", "2: Extended 24ch"] }
    function getAvaialbeDMXMaxList(row) { return ["16", "24"] }
    function getAvaialbeDimmerList(row) { return ["Linear", "Square Law"] }
    function getSelfTestList(row) { return [] }
    function getConnectionType(row) { return 0 }
    function getCurrentValue(index, parameterName) { return undefined }
    function getColumnWidth(column) { return StandInLog.answer("templateTable.width" + column, 110) }
    // a stored width is what the table answers from then on
    function setColumnWidth(column, width) {
        StandInLog.record("templateTable.setColumnWidth", [column, width])
        StandInLog.setAnswer("templateTable.width" + column, width)
    }
}
