import QtQml.Models
import StandInLog 1.0

// Stand-in for the RDM parameter table ("RDM_ParameterVM.parametersTableModel"):
// its rows are cells of the one column the stand-in proxy shows.
ListModel {
    property bool sensorState: false
    property var sensorNameList: []
    property var sensorValueList: []
    property var sensorTypeList: []
    property var sensorNormalStsList: []
    property string sensorReadState: "reading"
    property var supportedActions: []
    property int supportedActionsCnt: supportedActions.length
    property string outdoorActions: ""
    property bool actionsFactoryDefaultSTS: false
    property bool fanCleanSTS: false
    property var selfTestList: []
    signal modeListAvailabilityChanged()
    signal actionRefusalsChanged()
    signal exportStatus(string sts)
    property int selfTestActions: 0
    // the status table of the row asked last: its type texts and message texts
    property var statusMsgTypes: []
    property var statusMsgList: []
    function prepareAndDisplayStatusTable(row) {
        StandInLog.record("ParameterTable.prepareAndDisplayStatusTable", row)
        var shown = StandInLog.answer("ParameterTable.status" + row, [[], []])
        statusMsgTypes = shown[0]
        statusMsgList = shown[1]
    }
    function valueChanged(row, column, variantData) {
        StandInLog.record("ParameterTable.valueChanged", [row, column, variantData])
    }
    function actionChanged(action, variantData) {
        StandInLog.record("ParameterTable.actionChanged", [action, variantData])
    }
    // which fixtures did not take an action, and why; none here
    function actionRefusal(action) { return "" }
    function fetchFixtureSensorData() { StandInLog.record("ParameterTable.fetchFixtureSensorData", true) }
    function clearSensorsData() { StandInLog.record("ParameterTable.clearSensorsData", true) }
    function stopFixtureSensorData() { StandInLog.record("ParameterTable.stopFixtureSensorData", true) }
    function exportCSV(url) { StandInLog.record("ParameterTable.exportCSV", url) }
    function getCurrentModeTypeIndex(row) { return -1 }
    function getCurrentDimmerTypeIndex(row) { return -1 }
    function getHead(row) { return StandInLog.answer("ParameterTable.getHead", "") }
    function getList(row) { return StandInLog.answer("ParameterTable.getList", "") }
    function getListAvailability(row) { return StandInLog.answer("ParameterTable.getListAvailability", false) }
    function getModel(row) { return StandInLog.answer("ParameterTable.getModel", 0) }
    function getMode(row) { return StandInLog.answer("ParameterTable.getMode", "") }
    // the newest firmware's place in the library: [series, fixture, version]
    function getSeriesIndex(row) { return StandInLog.answer("ParameterTable.latestFirmware", [-1, -1, -1])[0] }
    function getFixtureIndex(row) { return StandInLog.answer("ParameterTable.latestFirmware", [-1, -1, -1])[1] }
    function getVersionIndex(row) { return StandInLog.answer("ParameterTable.latestFirmware", [-1, -1, -1])[2] }
    // the address texts handed over last
    function getIP(row) { var r = StandInLog.of("ParameterTable.setIP"); return r.length ? r[r.length - 1] : "" }
    function getSUBnet(row) { var r = StandInLog.of("ParameterTable.setSUBnet"); return r.length ? r[r.length - 1] : "" }
    function setIP(row, ip) { StandInLog.record("ParameterTable.setIP", ip) }
    function setSUBnet(row, ip) { StandInLog.record("ParameterTable.setSUBnet", ip) }
    function setEnablePanTiltSts(row, sts) {}
    // column widths per tab, as the user dragged them
    function getColumnWidth(tabName, column) { return StandInLog.answer("ParameterTable.width" + tabName + column, 110) }
    function setColumnWidth(tabName, column, width) {
        StandInLog.record("ParameterTable.setColumnWidth", [tabName, column, width])
        StandInLog.setAnswer("ParameterTable.width" + tabName + column, width)
    }
}
