import QtQml.Models
import StandInLog 1.0

// Stand-in for the fixture-file administration version list (an empty library); calls are recorded under "CloudTFVersionModel".
ListModel {
    property string fileName: ""
    property int fileSource: 4
    property int cloudFixtureIndex: -1
    property int cloudSeriesIndex: -1
    property int cloudVersionIndex: -1
    property string seriesName: ""
    property string fixtureName: ""
    property string filePath: ""
    property string cloudVersionName: ""
    property string readmePath: ""
    function refreshCloudVersionView(isSearchActivate) { StandInLog.record("CloudTFVersionModel", ["refreshCloudVersionView"].concat([isSearchActivate])) }
    function refreshCloudVersionViewAfterPackageCreation(newSeriesIndex, newFixtureIndex, newVersionIndex) { StandInLog.record("CloudTFVersionModel", ["refreshCloudVersionViewAfterPackageCreation"].concat([newSeriesIndex, newFixtureIndex, newVersionIndex])) }
    function setCloudSeriesIndex(index) { StandInLog.record("CloudTFVersionModel", ["setCloudSeriesIndex"].concat([index])) }
    function setCloudFixtureIndex(index, calledFromRefresh, isSearchActivate) { StandInLog.record("CloudTFVersionModel", ["setCloudFixtureIndex"].concat([index, calledFromRefresh, isSearchActivate])) }
    function setCloudVersionIndex(index, isSearchActivate) { StandInLog.record("CloudTFVersionModel", ["setCloudVersionIndex"].concat([index, isSearchActivate])) }
}
