import QtQml
import StandInLog 1.0

// Stand-in for the administration cloud handler: calls are recorded under "FWcloudHandler",
// answers come from StandInLog.answers; tests emit its signals themselves.
QtObject {
    signal uploadStarted()
    signal uploadFinished()
    signal localUpdateFinished()
    signal deleteFinished()
    signal failedAfterChange()
    signal error(string head, string msg)
    function uploadToLocal(name, comments, entryPath, bootmode, manufacturer, isItInCloud, hasBankFile, hasK7FWFile, isUpdatableViaDMX, isUpdatableViaNetwork, devModelID) { StandInLog.record("FWcloudHandler", ["uploadToLocal"].concat([name, comments, entryPath, bootmode, manufacturer, isItInCloud, hasBankFile, hasK7FWFile, isUpdatableViaDMX, isUpdatableViaNetwork, devModelID])); }
    function uploadFirmwareFile(name) { StandInLog.record("FWcloudHandler", ["uploadFirmwareFile"].concat([name])); }
    function deleteFromCloud(name) { StandInLog.record("FWcloudHandler", ["deleteFromCloud"].concat([name])); }
    // the real handler escapes control and invisible characters for a dialog's text;
    // the names the stand-in pages are given hold none
    function quoted(name) { return String(name) }
}
