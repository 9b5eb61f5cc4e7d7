import QtQml
import StandInLog 1.0

// Stand-in for the RDM page controller ("RDM_ControllerObj").
QtObject {
    property bool isDiscoveryStarted: false
    property string ethernetStatus: ""
    function updateCurrentPage(pageName) { StandInLog.record("RDM_ControllerObj.updateCurrentPage", pageName) }
    function updateCurrentPopup(popupName) { StandInLog.record("RDM_ControllerObj.updateCurrentPopup", popupName) }
    signal rdmPageEntered()
    function notifyFixtureDiscoveryModeChange(flag) { StandInLog.record("RDM_ControllerObj.notifyFixtureDiscoveryModeChange", flag) }
    function notifyFixtureIdentifyModeChange(flag) { StandInLog.record("RDM_ControllerObj.notifyFixtureIdentifyModeChange", flag) }
    function update_USBConnectionState(isConnected, isUSBCalled) {
        StandInLog.record("RDM_ControllerObj.update_USBConnectionState", [isConnected, isUSBCalled])
    }
    function onDiscoveryRefresh() { StandInLog.record("RDM_ControllerObj.onDiscoveryRefresh", true) }
}
