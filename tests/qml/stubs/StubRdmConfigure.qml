import QtQml
import StandInLog 1.0

// Stand-in for the configuration hub ("RDM_ConfigureObj").
QtObject {
    // the GDTF page's table (a StubSelectTable where a test gives one)
    property var selectTableModel: null
    // the stand-alone page's tables, proxies and selection models (stand-ins where a test gives them)
    property var setTimingTableModel: null
    property var loadShowTableModel: null
    property var stSelectModelSortFilter: null
    property var stSelectViewTableSelectionModel: null
    property var stShowViewTableSelectionModel: null
    property var stLoadShowModelSortFilter: null
    // an identify switch some fixtures did not take (maps: label, uid, subDevice, reason, nackReason)
    signal identifyNotTaken(bool on, int targets, var missed, bool stale)
    signal uidConflict(string text)
    signal cableSearchTrouble(string text)
    signal artNetNodeSilence(string text)
    function forceKillApp() { StandInLog.record("RDM_ConfigureObj.forceKillApp", true) }
    function filterRow(column, param, selection) {
        StandInLog.record("RDM_ConfigureObj.filterRow", [column, param, selection])
    }
    function clearFilter() { StandInLog.record("RDM_ConfigureObj.clearFilter", true) }
    // s49-tplwin: the template window's template table and its configure run
    property var templateTableModel: null
    // the fixture configuration views' other tables and the scene editor: none in these
    // tests, so the views read null rather than a member the stand-in lacks
    property var templateTableModelSortFilter: null
    property var fcSelectViewTableSelectionModel: null
    property var autoIncrTableModel: null
    property var autoIncrModelSortFilter: null
    property var autoIncrTableSelectionModel: null
    property var createTableModel: null
    property var stShowModelSortFilter: null
    property var stShowTimingModelSortFilter: null
    property var stShowTimingTableSelectionModel: null
    property string settingsTemplateProgressMsg: ""
    property int settingsTemplateProgress: 0
    signal settingTemplateDone(bool status)
    signal openAICPage()
    function applySettingsTemplate(fixtureModelName, templateFileName) {
        StandInLog.record("RDM_ConfigureObj.applySettingsTemplate", [fixtureModelName, templateFileName])
        return StandInLog.answer("RDM_ConfigureObj.applySettingsTemplate", true)
    }
    function abortSettingsTemplate() { StandInLog.record("RDM_ConfigureObj.abortSettingsTemplate", true) }
    function settingsTemplateRunning() { return StandInLog.answer("RDM_ConfigureObj.settingsTemplateRunning", false) }
}
