import QtQuick
import QtQuick.Controls
import "../../Components"

// A value field with up and down arrows; what a step or a typed text means is the
// owner's (it answers stepUp, stepDown and typed and sets `text` again).
Row {
    id: box
    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property bool readOnly: false
    property bool upEnabled: true
    property bool downEnabled: true
    property real fieldWidth: 140
    readonly property alias field: field

    signal stepUp()
    signal stepDown()
    signal typed(string text)

    spacing: 2
    TovrekTextField {
        id: field
        objectName: box.objectName + "_field"
        width: box.fieldWidth
        readOnly: box.readOnly
        enabled: box.enabled
        onEditingFinished: if (!box.readOnly) box.typed(text)
        Keys.onUpPressed: if (box.upEnabled) box.stepUp()
        Keys.onDownPressed: if (box.downEnabled) box.stepDown()
    }
    Column {
        Button {
            objectName: box.objectName + "_up"
            width: 22
            height: field.height / 2
            text: "\u25B2"
            font.pixelSize: 8
            enabled: box.enabled && box.upEnabled
            onClicked: box.stepUp()
        }
        Button {
            objectName: box.objectName + "_down"
            width: 22
            height: field.height / 2
            text: "\u25BC"
            font.pixelSize: 8
            enabled: box.enabled && box.downEnabled
            onClicked: box.stepDown()
        }
    }
}
