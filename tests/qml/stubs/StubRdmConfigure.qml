import QtQml

// Stand-in for the configuration hub ("RDM_ConfigureObj").
QtObject {
    property int forceKillCount: 0
    property var selectTableModel: StubSelectTable {}
    property var templateTableModel: StubTemplateTable {}
    property var loadShowTableModel: StubLoadShowTable {}
    function forceKillApp() { forceKillCount++ }
}
