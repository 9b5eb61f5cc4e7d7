import QtQuick

// Stand-in splash for the start-up tests.
Rectangle {
    width: 420 * screenDpiX
    height: 400 * screenDpiY
    color: "black"
    Text {
        anchors.centerIn: parent
        color: "white"
        text: "Orbanis " + BuildVersion
    }
}
