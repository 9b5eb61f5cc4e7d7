import QtQml
import StandInLog 1.0

// Stand-in for the configuration hub ("RDM_ConfigureObj").
QtObject {
    function forceKillApp() { StandInLog.record("RDM_ConfigureObj.forceKillApp", true) }
}
