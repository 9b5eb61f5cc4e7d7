import QtQuick
import "../../Components"
import "AdminForms.js" as Forms

// A labelled text field of an administration form. `edited` reports what the user
// typed (not what the page wrote); refused characters never get in.
AdminFormRow {
    id: row
    property string text: ""
    property string placeholder: ""
    property string refused: ""
    property var pattern: null
    property int maximumLength: 32767
    property bool readOnly: false
    property string prefix: ""
    readonly property alias field: input

    signal edited(string text)

    TovrekTitleLabel {
        id: prefixLabel
        visible: row.prefix !== ""
        width: visible ? 24 * row.scaleX : 0
        height: parent.height
        lbl_text: row.prefix
    }
    TovrekTextField {
        id: input
        x: prefixLabel.width
        width: parent.width - prefixLabel.width
        height: parent.height
        text: row.text
        placeholderText: row.placeholder
        maximumLength: row.maximumLength
        readOnly: row.readOnly
        validator: RegularExpressionValidator {
            regularExpression: row.pattern !== null ? row.pattern
                             : (row.refused !== "" ? Forms.refusingExpression(row.refused) : /.*/)
        }
        onTextEdited: row.edited(text)
    }
}
