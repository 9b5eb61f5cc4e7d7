import QtQml.Models
import StandInLog 1.0

// Stand-in for the auto-increment table of a template run
// ("RDM_ConfigureObj.autoIncrTableModel"): its rows are what the view counts; the
// view's calls are recorded under "autoIncr".
ListModel {
    property bool doneStatus: false
    property bool updateStatus: false
    property string leftOutText: ""
    signal writeRefused(string reason)
    signal writeNoted(string note)
    function prevFixture() { StandInLog.record("autoIncr", "prevFixture") }
    function nextFixture() { StandInLog.record("autoIncr", "nextFixture") }
    function ignoreFixture() { StandInLog.record("autoIncr", "ignoreFixture") }
    function clearAutoChkBuffer() { StandInLog.record("autoIncr", "clearAutoChkBuffer") }
    function clickedOnCell(row) { StandInLog.record("autoIncr", "clickedOnCell " + row) }
    function deselectAllCellsInTable() { StandInLog.record("autoIncr", "deselectAllCellsInTable") }
    function visibilityChange(visible) { StandInLog.record("autoIncr", "visibilityChange " + visible) }
    function getColumnWidth(column) { return StandInLog.answer("autoIncr.width" + column, 110) }
    // a stored width is what the table answers from then on
    function setColumnWidth(column, width) {
        StandInLog.record("autoIncr.setColumnWidth", [column, width])
        StandInLog.setAnswer("autoIncr.width" + column, width)
    }
}
