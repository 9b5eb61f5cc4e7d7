import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// The shared one-line text field; textChangedSig follows every edit.
TextField {
    id: field
    property color bgColor: ThemeHandler.textField_color
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0

    signal textChangedSig(string text)

    implicitHeight: PR.const_TEXTFIELD_HEIGHT * scaleY
    color: enabled ? ThemeHandler.text_color : ThemeHandler.textfieldInvalidText_color
    font.family: PR.const_FONT_FAMILY
    font.pixelSize: Number(PR.const_FONT_SIZE_12) * scaleY
    selectByMouse: true
    verticalAlignment: TextInput.AlignVCenter
    background: Rectangle {
        color: field.enabled ? field.bgColor : ThemeHandler.textfieldInvalid_color
        border.width: 1
        border.color: field.enabled ? (field.activeFocus ? ThemeHandler.selectedBorder_color2
                                                         : ThemeHandler.textFieldBorder_color)
                                    : ThemeHandler.textfieldInvalidBorder_color
        radius: PR.const_RADIUS
    }
    onTextChanged: textChangedSig(text)
}
