import QtQml

QtObject {
    property int gdtfFilesCount: 0
    property int selectionShowCount: 0
    property int standAloneDeviceDiscoveredCount: 0
    signal syncStatus(string type, int count, int total)
    signal error(string text)
}
