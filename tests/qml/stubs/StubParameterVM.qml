import QtQml

// Stand-in for the RDM page's view model ("RDM_ParameterVM").
QtObject {
    property int artNetDeviceDiscoveredCount: 0
    property int orbanisCableDeviceDiscoveredCount: 0
}
