import QtQuick
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// A labelled, read-only file field with its browse button.
AdminFormRow {
    id: row
    property string text: ""
    property string placeholder: ""
    property bool browseEnabled: true
    readonly property alias browseButton: browse

    signal browseClicked()

    TovrekTextField {
        width: parent.width - browse.width - 4
        height: parent.height
        text: row.text
        placeholderText: row.placeholder
        readOnly: true
    }
    TovrekButton {
        id: browse
        objectName: row.objectName + "Browse"
        x: parent.width - width
        width: 30 * row.scaleX
        height: parent.height
        lbl_text: PR.const_ADMIN_BROWSE
        enabled: row.browseEnabled
        opacity: enabled ? 1.0 : 0.5
        onClickedList: row.browseClicked()
    }
}
