import QtQml
import StandInLog 1.0

// Stand-in for the configuration hub ("RDM_ConfigureObj") as the fixture
// configuration page sees it: the template table with its proxy and selection
// model, the auto-increment table of the last run, the filter, and the template run.
// A refused run is the answer "RDM_ConfigureObj.applySettingsTemplate" false.
QtObject {
    property var templateTableModel: null
    property var templateTableModelSortFilter: null
    property var fcSelectViewTableSelectionModel: null
    property var autoIncrTableModel: null
    property var autoIncrModelSortFilter: null
    property var autoIncrTableSelectionModel: null
    property string settingsTemplateProgressMsg: ""
    property int settingsTemplateProgress: 0
    signal openAICPage()
    signal settingTemplateDone(bool status)
    // an identify switch some fixtures did not take
    signal identifyNotTaken(bool on, int targets, var missed, bool stale)
    function filterRow(column, param, selection) {
        StandInLog.record("RDM_ConfigureObj.filterRow", [column, param, selection])
    }
    function clearFilter() { StandInLog.record("RDM_ConfigureObj.clearFilter", true) }
    function applySettingsTemplate(fixtureModelName, templateFileName) {
        StandInLog.record("RDM_ConfigureObj.applySettingsTemplate", [fixtureModelName, templateFileName])
        return StandInLog.answer("RDM_ConfigureObj.applySettingsTemplate", true)
    }
    function abortSettingsTemplate() { StandInLog.record("RDM_ConfigureObj.abortSettingsTemplate", true) }
}
