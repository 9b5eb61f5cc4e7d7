import QtQml
import StandInLog 1.0

// Stand-in for the connection settings ("Settings").
QtObject {
    property bool isUSB: true
    property bool isDFU: false
    property bool isEth: false
    // the connection settings the popup shows and edits
    property var getInterfacesList: ["(None)", "eth0"]
    property int currentInterface: 1
    property string currentInterfaceName: "eth0"
    property int currentIpAssignment: 1
    property bool isManualIpAssignmentSelectedByUser: false
    property string currentIP: "2.0.0.10"
    property string currentSUB: "255.0.0.0"
    property string userUpdatedIP: ""
    property string userUpdatedSub: ""
    signal configurationFailed(string error)
    signal configurationNotice(string text)
    function set_USBSTS(sts) { StandInLog.record("Settings.set_USBSTS", sts); isUSB = sts }
    function set_DFUSTS(sts) { StandInLog.record("Settings.set_DFUSTS", sts); isDFU = sts }
    function set_EthSTS(sts) { isEth = sts }
    function set_CurrentInterface(interface_type) { StandInLog.record("Settings", "set_CurrentInterface " + interface_type) }
    function handleIpAssignmentChange(IpAssignmentIndex) {
        StandInLog.record("Settings", "handleIpAssignmentChange " + IpAssignmentIndex)
    }
    function updateIpAndSubnet() { StandInLog.record("Settings", "updateIpAndSubnet " + userUpdatedIP + " " + userUpdatedSub) }
}
