import QtQml
import StandInLog 1.0

// Stand-in for the administration cloud handler: calls are recorded under "PFcloudHandler",
// answers come from StandInLog.answers; tests emit its signals themselves.
QtObject {
    signal localUpdateFinished()
    signal uploadFinished()
    signal deleteFinished()
    signal failedAfterChange()
    signal error(string head, string msg)
    function uploadToLocal(fileName, entryPath, authorAndComment, deviceModelIDs, payloadsType) { StandInLog.record("PFcloudHandler", ["uploadToLocal"].concat([fileName, entryPath, authorAndComment, deviceModelIDs, payloadsType])); }
    function checkIfSamePartsFinderExistAlready(fileName) { StandInLog.record("PFcloudHandler", ["checkIfSamePartsFinderExistAlready"].concat([fileName])); return StandInLog.answers["PFcloudHandler.checkIfSamePartsFinderExistAlready"] === true; }
    function uploadToCloud(name) { StandInLog.record("PFcloudHandler", ["uploadToCloud"].concat([name])); }
    function deletePartsFinderFile(partsFinderKey) { StandInLog.record("PFcloudHandler", ["deletePartsFinderFile"].concat([partsFinderKey])); }
    // the real handler escapes control and invisible characters for a dialog's text;
    // the names the stand-in pages are given hold none
    function quoted(name) { return String(name) }
}
