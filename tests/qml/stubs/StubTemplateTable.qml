import QtQml
import StandInLog 1.0

// Stand-in for the template table ("RDM_ConfigureObj.templateTableModel").
// s49-tplwin: what the template window reads; a test shapes it with the answers
//   "templateTable.values"      parameter -> what getCurrentValue gives
//   "templateTable.modes"       the row's DMX mode texts
//   "templateTable.footprints"  their footprints
//   "templateTable.dimmers"     the row's dimmer curves
//   "templateTable.selfTests"   the row's self tests
QtObject {
    signal valueModified(string parameter)
    // the table's rows coming and going under an open window
    signal rowsInserted(var parent, int first, int last)
    signal rowsRemoved(var parent, int first, int last)
    signal modelReset()

    function getCurrentValue(index, parameterName) {
        StandInLog.record("templateTable.getCurrentValue", [index, parameterName])
        var values = StandInLog.answer("templateTable.values", {})
        return parameterName in values ? values[parameterName] : undefined
    }
    function getAvaialbeDMXModesList(row) { return StandInLog.answer("templateTable.modes", ["1: Basic 16ch", "2: Extended 24ch"]) }
    function getAvaialbeDMXMaxList(row) { return StandInLog.answer("templateTable.footprints", ["16", "24"]) }
    function getAvaialbeDimmerList(row) { return StandInLog.answer("templateTable.dimmers", ["Standard", "Linear", "Square"]) }
    function getSelfTestList(row) { return StandInLog.answer("templateTable.selfTests", ["Off", "Pan", "Tilt"]) }
    function getConnectionType(row) { return StandInLog.answer("templateTable.connectionType", 0) }
    function clearFixtureUID() { StandInLog.record("templateTable.clearFixtureUID", true) }
}
