import QtQml.Models
import StandInLog 1.0

// Stand-in for the fixture-file administration series list (an empty library); calls are recorded under "CloudTFSeriesModel".
ListModel {
    property int cloudSeriesIndex: -1
    property string cloudSeriesName: ""
    property int count: 0
    function setCloudSeriesIndex(index, isSearchActivate) { StandInLog.record("CloudTFSeriesModel", ["setCloudSeriesIndex"].concat([index, isSearchActivate])) }
    function refreshCloudSeriesView(isSearchActivate) { StandInLog.record("CloudTFSeriesModel", ["refreshCloudSeriesView"].concat([isSearchActivate])) }
    function refreshCloudSeriesViewAfterPackageCreation(newSeriesIndex) { StandInLog.record("CloudTFSeriesModel", ["refreshCloudSeriesViewAfterPackageCreation"].concat([newSeriesIndex])) }
}
