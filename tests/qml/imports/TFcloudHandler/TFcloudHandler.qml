import QtQml
import StandInLog 1.0

// Stand-in for the administration cloud handler: calls are recorded under "TFcloudHandler",
// answers come from StandInLog.answers; tests emit its signals themselves.
QtObject {
    signal uploadStarted()
    signal uploadFinished()
    signal localUpdateFinished(string seriesName, string fixtureName, string versionName)
    signal deleteFinished()
    signal failedAfterChange()
    signal error(string head, string msg)
    function uploadToLocal(type, name) { StandInLog.record("TFcloudHandler", ["uploadToLocal"].concat([type, name])); }
    function uploadFixtureFile(name) { StandInLog.record("TFcloudHandler", ["uploadFixtureFile"].concat([name])); }
    function deleteFromCloud(name) { StandInLog.record("TFcloudHandler", ["deleteFromCloud"].concat([name])); }
    // the real handler escapes control and invisible characters for a dialog's text;
    // the names the stand-in pages are given hold none
    function quoted(name) { return String(name) }
}
