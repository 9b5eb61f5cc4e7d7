import QtQml.Models
import StandInLog 1.0

// Stand-in for the scene timing table ("RDM_ConfigureObj.setTimingTableModel"): one
// row per scene (ListModel rows with "parameterValue" and "loader"), the preview flag,
// and a record of every call in StandInLog under "Timing.<member>" in call order
// ("Timing" holds them all). It lives beside the checked stand-ins in stubs/ until the
// timing table has every member the view calls.
ListModel {
    property bool timerStatus: false
    property int getTotalWidth: 600
    signal saveShowResponse(int respCode)
    signal autoAssignResponse(int respCode)

    function log(name, value) {
        StandInLog.record("Timing." + name, value)
        StandInLog.record("Timing", name)
    }
    function getColumnWidth(column) { return 200 }
    function getSourceModelRow(row) { return row }
    function getSourceModelColumn(column) { return StandInLog.answer("Timing.column", 1) }
    function playAll(isSave) { log("playAll", isSave); timerStatus = true }
    function stopAll() { log("stopAll", true); timerStatus = false }
    function previewScenes() { log("previewScenes", true) }
    function goToNextPreview() { log("goToNextPreview", true) }
    function goToPreviousPreview() { log("goToPreviousPreview", true) }
    function startShow() { log("startShow", true) }
    function stopShow() { log("stopShow", true) }
    function saveShowToFile(file) { log("saveShowToFile", file) }
    function writeShowDataToFile(overwrite) {
        log("writeShowDataToFile", overwrite)
        return StandInLog.answer("Timing.writeShowDataToFile", true)
    }
    function addScene(isStopRequested) { log("addScene", isStopRequested) }
    function delScene(isStopRequested) { log("delScene", isStopRequested) }
    function backClicked(clearPlayBack) { log("backClicked", clearPlayBack) }
    function refreshScene() { log("refreshScene", true) }
    function storeTiming() { log("storeTiming", true) }
    function valueChanged(row, column, variantData) { log("valueChanged", [row, column, variantData]) }
}
