import QtQml
import StandInLog 1.0

// Stand-in for the cloud sync front object ("syncWithCloud").
QtObject {
    function startCloudSync() { StandInLog.record("syncWithCloud", "startCloudSync") }
}
