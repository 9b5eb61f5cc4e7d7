import QtQml.Models
import StandInLog 1.0

// Stand-in for the parts-finder administration product list (an empty library); calls are recorded under "CloudPFProductModel".
ListModel {
    property int cloudProductIndex: -1
    function refreshCloudProductView(isSearchActivated) { StandInLog.record("CloudPFProductModel", ["refreshCloudProductView"].concat([isSearchActivated])) }
    function refreshCloudProductViewAfterPackageCreation(newRangeIndex, newProductIndex) { StandInLog.record("CloudPFProductModel", ["refreshCloudProductViewAfterPackageCreation"].concat([newRangeIndex, newProductIndex])) }
    function setCloudRangeIndex(index, CalledFromRefresh, isSearchActivated) { StandInLog.record("CloudPFProductModel", ["setCloudRangeIndex"].concat([index, CalledFromRefresh, isSearchActivated])) }
    function setCloudProductIndex(index, isSearchActivated) { StandInLog.record("CloudPFProductModel", ["setCloudProductIndex"].concat([index, isSearchActivated])) }
}
