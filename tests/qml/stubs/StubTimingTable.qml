import QtQml.Models
import StandInLog 1.0

// Stand-in for the scene timing table ("RDM_ConfigureObj.setTimingTableModel"): one
// row per scene (ListModel rows with "parameterValue" and "loader"), the preview flag,
// and a record of every call in StandInLog under "Timing.<member>" (its argument) and
// under "Timing" (the member's name, all calls in call order).
ListModel {
    property bool timerStatus: false
    property int getTotalWidth: 600
    signal saveShowResponse(int respCode)
    signal autoAssignResponse(int respCode)
    signal showStartAnswered(bool started)
    signal gotoSelectPG()

    function getColumnWidth(column) { return 200 }
    function playAll(isSave) {
        StandInLog.record("Timing.playAll", isSave); StandInLog.record("Timing", "playAll")
        timerStatus = true
    }
    function stopAll() {
        StandInLog.record("Timing.stopAll", true); StandInLog.record("Timing", "stopAll")
        timerStatus = false
    }
    function previewScenes() { StandInLog.record("Timing.previewScenes", true); StandInLog.record("Timing", "previewScenes") }
    function goToNextPreview() { StandInLog.record("Timing.goToNextPreview", true); StandInLog.record("Timing", "goToNextPreview") }
    function goToPreviousPreview() {
        StandInLog.record("Timing.goToPreviousPreview", true); StandInLog.record("Timing", "goToPreviousPreview")
    }
    function startShow() { StandInLog.record("Timing.startShow", true); StandInLog.record("Timing", "startShow") }
    function stopShow() { StandInLog.record("Timing.stopShow", true); StandInLog.record("Timing", "stopShow") }
    function saveShowToFile(file) { StandInLog.record("Timing.saveShowToFile", file); StandInLog.record("Timing", "saveShowToFile") }
    function writeShowDataToFile(overwrite) {
        StandInLog.record("Timing.writeShowDataToFile", overwrite); StandInLog.record("Timing", "writeShowDataToFile")
        return StandInLog.answer("Timing.writeShowDataToFile", true)
    }
    function saveFailure() { return StandInLog.answer("Timing.saveFailure", "") }
    function saveNotice() { return StandInLog.answer("Timing.saveNotice", "") }
    function addScene(isStopRequested) {
        StandInLog.record("Timing.addScene", isStopRequested); StandInLog.record("Timing", "addScene")
    }
    function delScene(isStopRequested) {
        StandInLog.record("Timing.delScene", isStopRequested); StandInLog.record("Timing", "delScene")
    }
    function backClicked(clearPlayBack) {
        StandInLog.record("Timing.backClicked", clearPlayBack); StandInLog.record("Timing", "backClicked")
    }
    function refreshFixture() { StandInLog.record("Timing.refreshFixture", true); StandInLog.record("Timing", "refreshFixture") }
    function refreshScene() { StandInLog.record("Timing.refreshScene", true); StandInLog.record("Timing", "refreshScene") }
    function storeTiming() { StandInLog.record("Timing.storeTiming", true); StandInLog.record("Timing", "storeTiming") }
    function valueChanged(row, column, variantData) {
        StandInLog.record("Timing.valueChanged", [row, column, variantData]); StandInLog.record("Timing", "valueChanged")
    }
}
