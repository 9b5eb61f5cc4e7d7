import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../../other/QuarvoConst.js" as PR

// One fixture action of the RDM page: its name and its one control. The outdoor
// and self-test actions pick an entry from a list, the resets press "OK", the fan
// clean is a switch; every control calls the table model's `actionChanged`. The name
// turns to the refusal colour, its tip saying which fixtures and why, while fixtures
// have not taken the action. Each control shows the state the fixtures report, not the
// user's last pick: a refused pick must not look taken.
Item {
    id: row
    property var rdmPage: null
    property int action: -1
    readonly property var cfg: rdmPage ? rdmPage.cfg : null
    readonly property var tableModel: rdmPage ? rdmPage.tableModel : null
    readonly property string kind: action === 5 ? "outdoor"
                                   : action === 7 ? "selfTest"
                                   : action === 6 ? "fan"
                                   : (action >= 0 && action <= 4) ? "ok" : ""
    objectName: "rdmAction" + action
    // The fixtures that did not take the action the last time, and why; "" when all did.
    property int refusalRevision: 0
    readonly property string refusalText: tableModel !== null && refusalRevision >= 0 ? tableModel.actionRefusal(action) : ""
    Connections {
        target: row.tableModel
        function onActionRefusalsChanged() { ++row.refusalRevision }
    }

    Text {
        id: name
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.55
        text: (row.cfg && row.action >= 0 && row.action < row.cfg.actionHeaderList.length)
              ? row.cfg.actionHeaderList[row.action] : ""
        elide: Text.ElideRight
        color: row.refusalText !== "" ? ThemeHandler.tableCellRefused_color : ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: 11
        MouseArea {
            id: refusalTip
            objectName: "rdmActionRefusal"
            readonly property string text: row.refusalText
            anchors.fill: parent
            enabled: text !== ""
            hoverEnabled: enabled
            ToolTip.visible: enabled && containsMouse
            ToolTip.text: text
            ToolTip.delay: 300
        }
    }
    Loader {
        id: control
        anchors.left: name.right
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height - 4
        sourceComponent: row.kind === "outdoor" ? outdoorBox
                         : row.kind === "selfTest" ? selfTestBox
                         : row.kind === "fan" ? fanSwitch
                         : row.kind === "ok" ? okButton : null
    }
    Component {
        id: outdoorBox
        ComboBox {
            objectName: "rdmActionControl"
            model: row.cfg ? row.cfg.outdoorList : []
            function heldIndex() {
                return (row.cfg && row.tableModel) ? row.cfg.outdoorList.indexOf(row.tableModel.outdoorActions) : -1
            }
            currentIndex: heldIndex()
            onActivated: function(index) {
                row.rdmPage.runAction(row.action, index)
                currentIndex = Qt.binding(heldIndex)
            }
        }
    }
    Component {
        id: selfTestBox
        ComboBox {
            objectName: "rdmActionControl"
            model: row.tableModel ? row.tableModel.selfTestList : []
            function heldIndex() { return row.tableModel ? row.tableModel.selfTestActions : -1 }
            currentIndex: heldIndex()
            onActivated: function(index) {
                row.rdmPage.runAction(row.action, index)
                currentIndex = Qt.binding(heldIndex)
            }
        }
    }
    Component {
        id: fanSwitch
        Switch {
            objectName: "rdmActionControl"
            // a click asks; the switch moves when the fixtures report the new state
            checkable: false
            checked: row.tableModel !== null && row.tableModel.fanCleanSTS === true
            onClicked: row.rdmPage.runAction(row.action, !checked)
        }
    }
    Component {
        id: okButton
        Button {
            objectName: "rdmActionControl"
            text: PR.const_RDM_OK
            readonly property bool blocked: row.action === 0 && row.tableModel !== null
                                            && row.tableModel.actionsFactoryDefaultSTS === true
            enabled: !blocked
            opacity: blocked ? 0.5 : 1.0
            onClicked: row.rdmPage.runAction(row.action, 0)
        }
    }
}
