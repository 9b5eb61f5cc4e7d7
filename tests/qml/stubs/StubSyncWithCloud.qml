import QtQml

// Stand-in for the cloud sync front object ("syncWithCloud").
QtObject {
    property bool hasFwSynced: true
    property bool hasPfSynced: true
    property bool hasFixSynced: true
    property bool hasGDTFSynced: true
    property var calls: []
    signal displaySoftwareUpdateDialog(string text, string version, string url)
    signal cloudSyncChanged()
    signal downloadProgress(string size)
    signal syncStatus(string message, int count, int total)
    signal error(string text)
    function record(what) { var c = calls.slice(); c.push(what); calls = c }
    function forceNewSync() { record("forceNewSync") }
    function forceSync() { record("forceSync") }
    function forceCustomDownload(fw, pf, fix, gdtf) { record("forceCustomDownload " + [fw, pf, fix, gdtf].join(",")) }
    function stopSync() { record("stopSync") }
    function updateVersionNumber(version) { record("updateVersionNumber " + version) }
    function startSoftwareUpdateTimer() { record("startSoftwareUpdateTimer") }
}
