import QtQml
import StandInLog 1.0
import "TemplateWorkingCopy.js" as WorkingCopy

// Stand-in for the template editor ("RDM_TemplateCreateEdit") of the template window.
// Its working copy is an object of groups, parameters and attributes kept in
// StandInLog's answers under "RDM_TemplateCreateEdit.workingCopy", so a test reads
// what the window wrote. A test shapes it with the answers
//   "RDM_TemplateCreateEdit.unsupported"  keys whose "Support" is false
//   "RDM_TemplateCreateEdit.values"       key -> "Value" text of the working copy
//   "RDM_TemplateCreateEdit.saveResults"  what createSettingsTemplate answers, in turn
//   "RDM_TemplateCreateEdit.copyResult"   what createLocalTemplateFile answers
//   "RDM_TemplateCreateEdit.defaultResult" what createLocalDefaultTemplateFileWithSupportedParameters answers
//   "RDM_TemplateCreateEdit.updateResult" false: no change is taken (the write failed)
QtObject {
    id: editor
    property bool isCreateWindow: true
    property var selectedTabs: []
    property string fixtureTemplateName: ""
    property string fixtureModelName: ""
    property string fixtureManufacturerName: ""

    function createSettingsTemplate(overwrite) {
        StandInLog.record("RDM_TemplateCreateEdit.createSettingsTemplate", overwrite)
        var results = StandInLog.answer("RDM_TemplateCreateEdit.saveResults", [0])
        var result = results.length > 0 ? results[0] : 0
        StandInLog.setAnswer("RDM_TemplateCreateEdit.saveResults", results.slice(1))
        return result
    }
    function setUserTemplateFileName(fileName) {
        StandInLog.record("RDM_TemplateCreateEdit.setUserTemplateFileName", fileName)
    }
    function createLocalDefaultTemplateFileWithSupportedParameters(rdmConfigObj, conType) {
        StandInLog.record("RDM_TemplateCreateEdit.createDefault", [fixtureManufacturerName, fixtureModelName,
                                                                    fixtureTemplateName, conType])
        var written = StandInLog.answer("RDM_TemplateCreateEdit.defaultResult", true)
        if (written)
            StandInLog.setAnswer(WorkingCopy.KEY, WorkingCopy.make(StandInLog))
        return written
    }
    function updateTemplateJsonFile(groupName, parameterName, attributeName, value) {
        StandInLog.record("RDM_TemplateCreateEdit.update", [groupName, parameterName, attributeName, value])
        var copy = StandInLog.answer(WorkingCopy.KEY, {})
        if (!StandInLog.answer("RDM_TemplateCreateEdit.updateResult", true)
                || !(groupName in copy) || !(parameterName in copy[groupName]))
            return false
        var isFlag = attributeName === "Apply" || attributeName === "Auto Increment Enable" || attributeName === "OverFlow Enable"
        copy[groupName][parameterName][attributeName] = isFlag ? value === "true" : value
        StandInLog.setAnswer(WorkingCopy.KEY, copy)
        return true
    }
    // as the editor: a text attribute holding another type than text reads as undefined
    function getValueFromTemplateJson(groupName, parameterName, attribute) {
        var copy = StandInLog.answer(WorkingCopy.KEY, {})
        if (!(groupName in copy) || !(parameterName in copy[groupName]) || !(attribute in copy[groupName][parameterName]))
            return "N/A"
        var value = copy[groupName][parameterName][attribute]
        var isFlag = attribute === "Apply" || attribute === "Support" || attribute === "Auto Increment Enable"
                || attribute === "OverFlow Enable"
        // as the editor reads them: a flag of another type than a bool, like a value
        // of another type than text, is nothing it can read
        return (isFlag ? typeof value === "boolean" : typeof value === "string") ? value : undefined
    }
    function createLocalTemplateFile() {
        StandInLog.record("RDM_TemplateCreateEdit.createLocalTemplateFile",
                          [fixtureManufacturerName, fixtureModelName, fixtureTemplateName])
        var copied = StandInLog.answer("RDM_TemplateCreateEdit.copyResult", true)
        if (copied)
            StandInLog.setAnswer(WorkingCopy.KEY, WorkingCopy.make(StandInLog))
        return copied
    }
    function abortCreateEditOperations() {
        StandInLog.record("RDM_TemplateCreateEdit.abort", fixtureTemplateName)
        StandInLog.setAnswer(WorkingCopy.KEY, {})
    }
    function selectTab(str) {
        if (selectedTabs.indexOf(str) >= 0)
            return
        selectedTabs = selectedTabs.concat([str])
    }
    function removeTab(str) {
        if (selectedTabs.indexOf(str) < 0)
            return
        selectedTabs = selectedTabs.filter(function (t) { return t !== str })
    }
    function removeAllTabSelection() { selectedTabs = [] }
}
