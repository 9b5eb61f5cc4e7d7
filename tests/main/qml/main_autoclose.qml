import QtQuick
import QtQuick.Window

// Stand-in main window for the start-up tests: closes the splash, then itself once
// the event loop runs.
Window {
    id: root
    width: 320
    height: 240
    visible: true
    title: "Orbanis test window"
    Component.onCompleted: splashscreen.close()
    Timer {
        interval: 200
        running: true
        onTriggered: root.close()
    }
}
