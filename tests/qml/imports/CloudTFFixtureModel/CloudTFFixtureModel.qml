import QtQml.Models
import StandInLog 1.0

// Stand-in for the fixture-file administration fixture list (an empty library); calls are recorded under "CloudTFFixtureModel".
ListModel {
    property int cloudFixtureIndex: -1
    property string cloudFixtureName: ""
    function refreshCloudFixtureView(isSearchActivate) { StandInLog.record("CloudTFFixtureModel", ["refreshCloudFixtureView"].concat([isSearchActivate])) }
    function refreshCloudFixtureViewAfterPackageCreation(newSeriesIndex, newFixtureIndex) { StandInLog.record("CloudTFFixtureModel", ["refreshCloudFixtureViewAfterPackageCreation"].concat([newSeriesIndex, newFixtureIndex])) }
    function setCloudSeriesIndex(index, CalledFromRefresh, isSearchActivate) { StandInLog.record("CloudTFFixtureModel", ["setCloudSeriesIndex"].concat([index, CalledFromRefresh, isSearchActivate])) }
    function setCloudFixtureIndex(index, isSearchActivate) { StandInLog.record("CloudTFFixtureModel", ["setCloudFixtureIndex"].concat([index, isSearchActivate])) }
}
