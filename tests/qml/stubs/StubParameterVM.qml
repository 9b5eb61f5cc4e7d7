import QtQml

QtObject {
    property int artNetDeviceDiscoveredCount: 0
    property int orbanisCableDeviceDiscoveredCount: 0
    property int discoveredFixtureCount: 0
}
