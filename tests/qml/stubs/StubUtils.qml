import QtQml

// Stand-in for the utility object ("utils").
QtObject {
    property int splashPercentage: 0
    property var progress: []
    property string instructionText: ""
    property var openedUrls: []
    property var credentialChecks: []
    function setSplashProgress(percent) {
        if (percent === splashPercentage)
            return
        splashPercentage = percent
        var p = progress.slice(); p.push(percent); progress = p
    }
    function openUrl(url) { var u = openedUrls.slice(); u.push(url); openedUrls = u }
    function releaseNotesDisplay() { return "# Notes" }
    function setInstructionPage(page) { instructionText = "page " + page + "\n" }
    function checkAdminCredentials(user, password) {
        var c = credentialChecks.slice(); c.push(user); credentialChecks = c
        return user === "boss" ? "High" : ""
    }
}
