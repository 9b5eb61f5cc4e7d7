import QtQuick
import QtQuick.Window

// Stand-in main window for the start-up tests: closes the splash as the page frame
// does and stays open.
Window {
    width: 320
    height: 240
    visible: true
    title: "Orbanis test window"
    Component.onCompleted: splashscreen.close()
}
