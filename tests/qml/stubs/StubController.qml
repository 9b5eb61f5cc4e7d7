import QtQml
import StandInLog 1.0

// Stand-in for the main controller ("Controller").
QtObject {
    property bool authenticate: false
    property string authenticateLevel: ""
    property int fwFilesCount: 0
    // the firmware library's search; none unless a test gives one
    property var searchObj: null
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
    signal filesExportedMessage(int percent, string message)
    signal allFilesExported(bool exported)
    property bool gdtfExportRunning: false
    signal bootloaderModelIdChanged(string id)
    signal tfixtureListUpdated()
    signal refreshView()
    // a cable upload stopped by the user: blocks sent of the whole
    signal uploadCancelled(int sent, int total)
    signal cablePackageTaken()
    function send_Message(msg) { StandInLog.record("Controller", "send_Message " + msg) }
    function firmwareUploadRunning() { return StandInLog.answer("Controller.firmwareUploadRunning", false) }
    function isSnapshotTaskRunning() { return StandInLog.answer("Controller.isSnapshotTaskRunning", false) }
    function cloudAdminWorkRunning() { return StandInLog.answer("Controller.cloudAdminWorkRunning", false) }
    function updateFirmware(deviceType, filePath, fileSource, isArtNetUpdate) {
        StandInLog.record("Controller", "updateFirmware " + deviceType + " " + filePath + " " + isArtNetUpdate)
        return true
    }
    function setBootMode(value) { StandInLog.record("Controller", "setBootMode " + value) }
    function showReadMe(filePath, fileSource, isAbsPath) {}
    // the stand-in answers every request at once
    readonly property bool readMeLoading: false
    function removeFromLocal(key) { StandInLog.record("Controller", "removeFromLocal " + key) }
    // the import and export menu's dialogs
    function importFile(filePath) { StandInLog.record("Controller", "importFile " + filePath) }
    function importAll(importFilePath) { StandInLog.record("Controller", "importAll " + importFilePath) }
    function exportAll(destinationPath) { StandInLog.record("Controller", "exportAll " + destinationPath) }
    function exportGDTFAll(destinationPath) { StandInLog.record("Controller", "exportGDTFAll " + destinationPath) }
    // the firmware page: cable road, exports and import results
    signal fileAlreadyExist(string name, int source)
    signal firmwareUploadedPercentValueChanged()
    signal downloadFileAlreadyExist(string sourceFile, string destinationFile)
    function fixtureModelObjectReceived(model) {}
    function readXmlFileAndSetFirmwareBtnAvailability(filePath, fileSource) {}
    function bootModeUpdateFirmware() { StandInLog.record("Controller", "bootModeUpdateFirmware"); return true }
    function deleteDevice() { StandInLog.record("Controller", "deleteDevice") }
    function setExportFilePath(fileName, fileType, folder) { return "" }
    function checkIfBankorZipFile(fileName) { return "" }
    // each answers with exportFilesExtracted: none listed
    signal exportFilesExtracted(var files)
    function extractToMU3(filePath, fileSource) { exportFilesExtracted([]) }
    function extractBankFile(filePath, fileSource) { exportFilesExtracted([]) }
    function extractK7FWFile(filePath, fileSource) { exportFilesExtracted([]) }
    function dropExportList() {}
    function copyTFW(firmwareFile, newFileName, fileSource, replace) { StandInLog.record("Controller", "copyTFW " + newFileName) }
    function copyMU3(firmwareFile, newFileName, replace) { StandInLog.record("Controller", "copyMU3 " + newFileName) }
    function copyZIP(sourceZipFile, selectedFolderPath, alreadyExist) {
        StandInLog.record("Controller", "copyZIP " + selectedFolderPath)
    }
    function removeExistingFile(file) { StandInLog.record("Controller", "removeExistingFile " + file) }
    function downloadFirmwareFileToDestination(destinationFolder, fileSource, file, tag, attribute) {
        StandInLog.record("Controller", "downloadFirmwareFileToDestination " + tag)
    }
    function forceDownloadFiles(sourceFile, destinationFile) {
        StandInLog.record("Controller", "forceDownloadFiles " + destinationFile)
    }
    function getLastImportFilePath() { return "" }
    function clearLastImportFilePath() {}
}
