import QtQml
import StandInLog 1.0

// Stand-in for the main controller ("Controller").
QtObject {
    property bool authenticate: false
    property string authenticateLevel: ""
    property int fwFilesCount: 0
    signal cloudSyncChanged()
    signal syncStatus(string type, int count, int total)
    signal error(string errorString)
    signal deviceStatus(int status)
    signal dfuStatus(int status)
    function holdDFUThread(status) { StandInLog.record("Controller", "holdDFUThread " + status) }
    // the firmware page
    property bool downldUSBStickBtnAvailability: false
    property bool downldK7BtnAvailability: false
    property bool bootModeSwtchAvailability: false
    property int firmwareUploadedPercent: 0
    property int firmwareUploadTotalBlock: 0
    property int firmwareUploadCurntBlock: 0
    signal firmwareListUpdated()
    signal fwFileSourceUpdated(string series, string fixture, string version, int src)
    signal triggerFwIndex(int sIndex, int fIndex, int vIndex)
    signal displayTovrekRDMFwUpldDialog(string title, string msg, string msg1, int prog)
    signal setReadMe(string readMe, bool isMarkDownFormat)
    signal tfwCopied()
    signal mu3Copied()
    signal copyFailed()
    signal importFailed()
    signal downloadFileSucess()
    signal downloadFileFail()
    function send_Message(msg) { StandInLog.record("Controller", "send_Message " + msg) }
    function updateFirmware(deviceType, filePath, fileSource, isArtNetUpdate) {
        StandInLog.record("Controller", "updateFirmware " + deviceType + " " + filePath + " " + isArtNetUpdate)
    }
    function setBootMode(value) { StandInLog.record("Controller", "setBootMode " + value) }
    function showReadMe(filePath, fileSource, isAbsPath) {}
    function removeFromLocal(key) { StandInLog.record("Controller", "removeFromLocal " + key) }
}
