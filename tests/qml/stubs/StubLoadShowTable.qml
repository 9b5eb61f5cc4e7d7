import QtQml
import StandInLog 1.0

// Stand-in for the show-loading table ("RDM_ConfigureObj.loadShowTableModel"): records
// what the view and the "Critical" popup ask of it.
QtObject {
    property bool doneStatus: false
    property int getLastRowIndex: -1
    signal updateMsgToUI(string cmd, string message, int appliedRow, int fixtureRow, string columnText)
    signal emitSceneFetchMessage(string str, int perc)
    signal emitSceneFetchHeadMessage(string str)

    function clickedOnCell(row) { StandInLog.record("loadShowTableModel", "clickedOnCell " + row) }
    function prevFixture() { StandInLog.record("loadShowTableModel", "prevFixture") }
    function nextFixture() { StandInLog.record("loadShowTableModel", "nextFixture") }
    function ignoreFixture() { StandInLog.record("loadShowTableModel", "ignoreFixture") }
    function onVisibleChanged(visible) { StandInLog.record("loadShowTableModel", "onVisibleChanged " + visible) }
    function deselectAllCellsInTable() { StandInLog.record("loadShowTableModel", "deselectAllCellsInTable") }
    function resendColumn(columnText) { StandInLog.record("loadShowTableModel", "resendColumn " + columnText) }
    function cancelResend() { StandInLog.record("loadShowTableModel", "cancelResend") }
    function setCurrentPhyFixture(row) { StandInLog.record("loadShowTableModel", "setCurrentPhyFixture " + row) }
    function updateShowDataToFixture(row) { StandInLog.record("loadShowTableModel", "updateShowDataToFixture " + row) }
    function getColumnWidth(column) { return 150 }
}
