import QtQml.Models
import StandInLog 1.0

// Stand-in for the firmware administration series list (an empty library); calls are recorded under "CloudSeriesModel".
ListModel {
    property int cloudSeriesIndex: -1
    property string cloudSeriesName: ""
    property int count: 0
    function setCloudSeriesIndex(index, isSearchActivate) { StandInLog.record("CloudSeriesModel", ["setCloudSeriesIndex"].concat([index, isSearchActivate])) }
    function refreshCloudSeriesView(isSearchActivate) { StandInLog.record("CloudSeriesModel", ["refreshCloudSeriesView"].concat([isSearchActivate])) }
    function refreshCloudSeriesViewAfterPackageCreation(newSeriesIndex) { StandInLog.record("CloudSeriesModel", ["refreshCloudSeriesViewAfterPackageCreation"].concat([newSeriesIndex])) }
}
