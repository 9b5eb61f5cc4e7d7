import QtQml

// Stand-in for the cable firmware model ("DfuModel").
QtObject {
    property string dfuVersion: ""
    property string cableVersion: "105"
    property string latestVersion: "110"
    function getFWVersion() { dfuVersion = cableVersion; return dfuVersion }
    function getLatestVersion() { return latestVersion }
}
