import QtQml
import StandInLog 1.0

// Stand-in for the utility object ("utils").
QtObject {
    property int splashPercentage: 0
    property string instructionText: ""
    function setSplashProgress(percent) {
        if (percent === splashPercentage)
            return
        splashPercentage = percent
        StandInLog.record("utils.setSplashProgress", percent)
    }
    function openUrl(text) {
        StandInLog.record("utils.openUrl", text)
        return StandInLog.answer("utils.openUrl", true)
    }
    // records what the cloud object was asked before the window closed
    function closeInitialCloudSyncDialog() {
        StandInLog.record("utils.closeInitialCloudSyncDialog", StandInLog.of("syncWithCloud").join(","))
    }
    function releaseNotesDisplay() { return "# Notes" }
    function setInstructionPage(pageNumber) { instructionText = "page " + pageNumber + "\n" }
    function checkAdminCredentials(user, password) {
        StandInLog.record("utils.checkAdminCredentials", user)
        return user === "boss" ? "High" : ""
    }
    // answers at once; the real object answers later from its worker
    signal adminCredentialsChecked(string level, int request)
    function requestAdminCredentialCheck(user, password, request) {
        StandInLog.record("utils.requestAdminCredentialCheck", user)
        adminCredentialsChecked(user === "boss" ? "High" : "", request)
    }
}
