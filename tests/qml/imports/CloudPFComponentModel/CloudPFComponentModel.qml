import QtQml.Models
import StandInLog 1.0

// Stand-in for the parts-finder administration component list (an empty library); calls are recorded under "CloudPFComponentModel".
ListModel {
    property int cloudRangeIndex: -1
    property int cloudProductIndex: -1
    property int cloudComponentIndex: -1
    property string rangeName: ""
    property string productName: ""
    property string componentName: ""
    property string filePath: ""
    property string readMePath: ""
    property string lastModified: ""
    property string author: ""
    property string comment: ""
    property string payloadPath: ""
    property int fileSource: 4
    property string fileName: ""
    property var devModelID: []
    function updateList() { StandInLog.record("CloudPFComponentModel", ["updateList"].concat([])) }
    function refreshCloudComponentView(isSearchActive) { StandInLog.record("CloudPFComponentModel", ["refreshCloudComponentView"].concat([isSearchActive])) }
    function updateFileSource(range, product, component, src) { StandInLog.record("CloudPFComponentModel", ["updateFileSource"].concat([range, product, component, src])) }
    function refreshCloudComponentViewAfterPackageCreation(newRangeIndex, newProductIndex, newComponentIndex) { StandInLog.record("CloudPFComponentModel", ["refreshCloudComponentViewAfterPackageCreation"].concat([newRangeIndex, newProductIndex, newComponentIndex])) }
    function setCloudRangeIndex(index) { StandInLog.record("CloudPFComponentModel", ["setCloudRangeIndex"].concat([index])) }
    function setCloudProductIndex(index, calledFromRefresh, isSearchActive) { StandInLog.record("CloudPFComponentModel", ["setCloudProductIndex"].concat([index, calledFromRefresh, isSearchActive])) }
    function setCloudComponentIndex(index, isSearchActive) { StandInLog.record("CloudPFComponentModel", ["setCloudComponentIndex"].concat([index, isSearchActive])) }
    function clearAllData() { StandInLog.record("CloudPFComponentModel", ["clearAllData"].concat([])) }
}
