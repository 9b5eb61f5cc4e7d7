import QtQml.Models

// Stand-in for the firmware version list (an empty library).
ListModel {
    property int seriesIndex: -1
    property int fixtureIndex: -1
    property int versionIndex: -1
    property string seriesName: ""
    property string fixtureName: ""
    property string versionName: ""
    property string manufacturer: ""
    property string filePath: ""
    property string fileName: ""
    property string devModel: ""
    property int bankFile: 0
    property int k7FWFile: 0
    property int fileSource: 4
    property bool canUpdateViaDmx: false
    property bool canUpdateViaNetwork: false
    function setSeriesIndex(index) {}
    function setFixtureIndex(index, calledFromRefresh, isSearchActivate) {}
    function setVersionIndex(index, isSearchActivate) {}
    function refreshVersionView(isSearchActivate) {}
    function updateList() {}
    function updateFileSource(series, fixture, version, src) {}
    function checkAndSetK7FWFileFlagIfExist(filePath, fileSource) {}
    function fwFilePath() { return "" }
}
