import QtQml.Models
import StandInLog 1.0

// Stand-in for the firmware administration fixture list (an empty library); calls are recorded under "CloudFixtureModel".
ListModel {
    property string manufacturer: ""
    property bool cloudbootmode: false
    property int cloudFixtureIndex: -1
    property string cloudFixtureName: ""
    function refreshCloudFixtureView(isSearchActivate) { StandInLog.record("CloudFixtureModel", ["refreshCloudFixtureView"].concat([isSearchActivate])) }
    function refreshCloudFixtureViewAfterPackageCreation(newSeriesIndex, newFixtureIndex) { StandInLog.record("CloudFixtureModel", ["refreshCloudFixtureViewAfterPackageCreation"].concat([newSeriesIndex, newFixtureIndex])) }
    function setCloudSeriesIndex(index, CalledFromRefresh, isSearchActivate) { StandInLog.record("CloudFixtureModel", ["setCloudSeriesIndex"].concat([index, CalledFromRefresh, isSearchActivate])) }
    function setCloudFixtureIndex(index, isSearchActivate) { StandInLog.record("CloudFixtureModel", ["setCloudFixtureIndex"].concat([index, isSearchActivate])) }
}
