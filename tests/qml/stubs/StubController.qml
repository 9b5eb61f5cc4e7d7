import QtQml

// Stand-in for the main controller ("Controller").
QtObject {
    property bool authenticate: false
    property string authenticateLevel: ""
    property int fwFilesCount: 0
    property var searchObj: StubSearch {}
    property string defaultPath: ""
    property var calls: []
    signal cloudSyncChanged()
    signal syncStatus(string type, int count, int total)
    signal error(string text)
    signal deviceStatus(int status)
    signal dfuStatus(int status)
    function record(what) { var c = calls.slice(); c.push(what); calls = c }
    function importFile(url) { record("importFile " + url) }
    function importAll(url) { record("importAll " + url) }
    function exportAll(url) { record("exportAll " + url) }
    function exportGDTFAll(url) { record("exportGDTFAll " + url) }
    function getDefaultPath() { return defaultPath }
    function holdDFUThread(hold) { record("holdDFUThread " + hold) }
}
