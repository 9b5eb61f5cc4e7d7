import QtQml
import StandInLog 1.0

// Stand-in for the cloud sync front object ("syncWithCloud"). The has-synced
// states are settable here so that a test can put the windows into each case.
QtObject {
    property bool isForceSync: false
    property bool hasFwSynced: true
    property bool hasFixSynced: true
    property bool hasGDTFSynced: true
    property bool hasPfSynced: true
    signal cloudSyncChanged()
    signal error(string errorString)
    signal downloadRefused(string text)
    signal syncStatus(string type, int count, int total)
    signal displaySoftwareUpdateDialog(string popupText, string downloadVersion, string downloadUrl)
    signal downloadProgress(string fileSize)
    function startCloudSync() { StandInLog.record("syncWithCloud", "startCloudSync") }
    function forceNewSync() { StandInLog.record("syncWithCloud", "forceNewSync") }
    function forceSync() { isForceSync = true; StandInLog.record("syncWithCloud", "forceSync") }
    function stopSync() { isForceSync = false; StandInLog.record("syncWithCloud", "stopSync") }
    function forceCustomDownload(fwSync, pfSync, fixSync, gdtfSync) {
        StandInLog.record("syncWithCloud", "forceCustomDownload " + [fwSync, pfSync, fixSync, gdtfSync].join(" "))
    }
    function forceManualDownload(key) { StandInLog.record("syncWithCloud", "forceManualDownload " + key) }
    function updateVersionNumber(currentVersion) { StandInLog.record("syncWithCloud", "updateVersionNumber " + currentVersion) }
    function startSoftwareUpdateTimer() { StandInLog.record("syncWithCloud", "startSoftwareUpdateTimer") }
}
