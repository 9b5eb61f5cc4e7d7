import QtQml.Models
import StandInLog 1.0

// Stand-in for the parts-finder administration range list (an empty library); calls are recorded under "CloudPFRangeModel".
ListModel {
    property int cloudRangeIndex: -1
    function refreshCloudRangeView(isSearchActivated) { StandInLog.record("CloudPFRangeModel", ["refreshCloudRangeView"].concat([isSearchActivated])) }
    function refreshCloudRangeViewAfterPackageCreation(newRangeIndex) { StandInLog.record("CloudPFRangeModel", ["refreshCloudRangeViewAfterPackageCreation"].concat([newRangeIndex])) }
    function setCloudRangeIndex(newCloudRangeIndex, isSearchActivated) { StandInLog.record("CloudPFRangeModel", ["setCloudRangeIndex"].concat([newCloudRangeIndex, isSearchActivated])) }
}
