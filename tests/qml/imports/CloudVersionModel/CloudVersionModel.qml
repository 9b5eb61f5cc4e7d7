import QtQml.Models
import StandInLog 1.0

// Stand-in for the firmware administration version list (an empty library); calls are recorded under "CloudVersionModel".
ListModel {
    property string fileName: ""
    property string filePath: ""
    property string seriesName: ""
    property string fixtureName: ""
    property string authorName: ""
    property string userComment: ""
    property string fwPath: ""
    property string readmePath: ""
    property string pfwPath: ""
    property string bankPath: ""
    property string lastModified: ""
    property string cloudVersionName: ""
    property string manufacturer: ""
    property int fileSource: 4
    property int cloudSeriesIndex: -1
    property int cloudFixtureIndex: -1
    property int cloudVersionIndex: -1
    property var devModel: []
    property bool canUpdateViaDmx: false
    property bool canUpdateViaNetwork: false
    signal bootModeChanged(int bootMode)
    function updateList() { StandInLog.record("CloudVersionModel", ["updateList"].concat([])) }
    function refreshCloudVersionView(isSearchActivate) { StandInLog.record("CloudVersionModel", ["refreshCloudVersionView"].concat([isSearchActivate])) }
    function updateFileSource(series, fixture, version, src) { StandInLog.record("CloudVersionModel", ["updateFileSource"].concat([series, fixture, version, src])) }
    function refreshCloudVersionViewAfterPackageCreation(newSeriesIndex, newFixtureIndex, newVersionIndex) { StandInLog.record("CloudVersionModel", ["refreshCloudVersionViewAfterPackageCreation"].concat([newSeriesIndex, newFixtureIndex, newVersionIndex])) }
    function setCloudSeriesIndex(index) { StandInLog.record("CloudVersionModel", ["setCloudSeriesIndex"].concat([index])) }
    function setCloudFixtureIndex(index, calledFromRefresh, isSearchActivate) { StandInLog.record("CloudVersionModel", ["setCloudFixtureIndex"].concat([index, calledFromRefresh, isSearchActivate])) }
    function setCloudVersionIndex(index, isSearchActivate) { StandInLog.record("CloudVersionModel", ["setCloudVersionIndex"].concat([index, isSearchActivate])) }
    function setDevModel(value) { StandInLog.record("CloudVersionModel", ["setDevModel"].concat([value])) }
}
