import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "RdmEditors.js" as Editors

// One cell of the RDM table: the value as plain text (fixture-supplied texts never
// render as rich text), selection and pending-change colours, a mark with the reason
// when the fixture did not take the cell's last change, and on a double
// click the column's editor from the editors table; the Status cell leads to the
// fixture's status messages. An accepted edit goes to the
// table model as (source row, source column, value). The shared constants come
// through the editors' library script: a plain script import would be evaluated
// again for every cell the table creates.
Rectangle {
    id: cell
    required property int row
    required property int column
    required property var parameterValue
    required property var deviceModeTypeList
    required property var dimmerTypeList
    required property var selection
    required property var modified
    // why the fixture did not take the cell's last change ("" when it did)
    required property var refusal

    property var proxy: null
    property var tableModel: null
    property var rdmPage: null
    property var selectionModel: null

    // Re-mapped whenever the proxy's rows or columns move: a cell that keeps its
    // place in the view may show another fixture or parameter afterwards.
    readonly property int proxyRevision: rdmPage ? rdmPage.proxyRevision : 0
    readonly property int sourceRow: proxyRevision, proxy ? proxy.getSourceModelRow(row) : row
    readonly property int sourceColumn: proxyRevision, proxy ? proxy.getSourceModelColumn(column) : column
    readonly property var editor: Editors.editorOf(sourceColumn)
    // The view keeps the cells it no longer draws for reuse, hidden, still holding the
    // row and column they were drawn at; after the rows change (a filter, a sort) such a
    // cell may hold the place of the cell the user opens. It must not edit: its editor
    // would take the keyboard from the drawn cell's and so close the edit.
    property bool drawn: true
    TableView.onPooled: {
        drawn = false
        if (rdmPage)
            rdmPage.statusCellLeft(cell)
    }
    TableView.onReused: drawn = true
    readonly property bool editing: drawn && rdmPage !== null && rdmPage.editRowIndex === row && rdmPage.editColumnIndex === column
    readonly property string shownText: (parameterValue === undefined || parameterValue === null) ? "" : String(parameterValue)
    readonly property string refusalText: (refusal === undefined || refusal === null) ? "" : String(refusal)

    implicitWidth: 110
    implicitHeight: 24
    color: selection === true ? ThemeHandler.spreadsheetSelected_color2
           : modified === true ? ThemeHandler.tableCellModified_color : ThemeHandler.spreadsheetUnselected_color
    border.width: 1
    border.color: ThemeHandler.tableHeaderBorder_color

    readonly property bool shownValid: shownText !== Editors.NOT_AVAILABLE

    // The Mode cell offers the DMX slot list once the fixture's list has arrived; the
    // Latest Firmware cell leads to that firmware in the library.
    readonly property bool modeCell: sourceColumn === Editors.MODE_ID
    readonly property bool firmwareCell: sourceColumn === Editors.LATEST_FIRMWARE_ID
    // the table announces a change of the list's availability, not which row's
    property int availabilityRevision: 0
    readonly property bool infoShown: shownValid && tableModel !== null
                                      && (firmwareCell || (modeCell && availabilityRevision >= 0
                                                           && tableModel.getListAvailability(sourceRow) === true))
    Connections {
        target: cell.modeCell ? cell.tableModel : null
        function onModeListAvailabilityChanged() { ++cell.availabilityRevision }
    }
    // The Status cell shows the fixture's status messages (the page's status table) while
    // the pointer is on it, and after a click until a press elsewhere or another click on
    // it. The table belongs to the fixture: it closes when this cell maps to another row.
    readonly property bool isStatusCell: sourceColumn === Editors.STATUS_ID && shownValid
    function statusHovered(on) {
        if (!rdmPage || !isStatusCell)
            return
        if (on)
            rdmPage.statusPointerCame(cell)
        else
            rdmPage.statusPointerLeft(cell)
    }
    function statusClicked() {
        if (rdmPage && isStatusCell)
            rdmPage.statusCellClicked(cell, statusPressClosed)
    }
    // the press of this click closed the table this cell had opened
    property bool statusPressClosed: false
    // A click on the status table over this cell lands here as a plain click (the table
    // takes the press from the cell; it is another cell's table, never this one's).
    function clickedThroughStatusTable() {
        statusPressClosed = false
        choose(Qt.NoModifier)
        statusClicked()
    }
    function choose(modifiers) {
        if (!selectionModel || !proxy)
            return
        var flags = (modifiers & Qt.ControlModifier) ? ItemSelectionModel.Toggle : ItemSelectionModel.ClearAndSelect
        selectionModel.setCurrentIndex(proxy.index(row, column), flags)
    }
    onIsStatusCellChanged: if (rdmPage) rdmPage.statusCellMoved(cell)
    Component.onDestruction: if (rdmPage) rdmPage.statusCellLeft(cell)

    function infoClicked() {
        if (!rdmPage)
            return
        if (modeCell)
            rdmPage.showDmxInfo(row, column)
        else if (firmwareCell)
            rdmPage.showLatestFirmware(sourceRow)
    }

    function listEntries() {
        if (!editor || (editor.kind !== "list" && editor.kind !== "textList"))
            return []
        if (editor.entries !== undefined)
            return editor.entries
        var list = editor.role === "deviceModeTypeList" ? deviceModeTypeList : dimmerTypeList
        return list ? list : []
    }
    function currentListIndex() {
        if (!tableModel || !editor)
            return -1
        if (sourceColumn === Editors.MODE_ID)
            return tableModel.getCurrentModeTypeIndex(sourceRow)
        if (sourceColumn === Editors.DIMMER_CURVE_ID)
            return tableModel.getCurrentDimmerTypeIndex(sourceRow)
        return listEntries().indexOf(shownText)
    }
    // The entry a stepping editor opens at: a fixture reports show IDs and contrasts
    // that are not in the list (a 51 % contrast comes back as 52), so the frame's
    // near-value lookup finds the nearest entry; 0 when none is near.
    function openedStepIndex() {
        // (a cell outside a page, or a page without its frame, has no lookups)
        var frame = rdmPage ? rdmPage.cfg : null
        var index = -1
        if (frame && sourceColumn === Editors.DMX_UCM_SHOW_ID_ID)
            index = frame.getShowIDNearbyIndex(shownText)
        else if (frame && sourceColumn === Editors.DISPLAY_CONTRAST_ID)
            index = frame.getContrastSequenceIndex(shownText)
        else if (editor && editor.entries !== undefined)
            index = editor.entries.indexOf(shownText)
        return Math.max(0, index)
    }
    // No editor on a value never read, nor on a list whose entry is not known.
    function canEdit() {
        if (!editor || !rdmPage || !shownValid)
            return false
        if (editor.kind === "list" || editor.kind === "textList")
            return currentListIndex() >= 0
        return true
    }
    function openEditor() {
        if (!canEdit())
            return
        rdmPage.openCellEditor(row, column)
    }
    function finishEdit() {
        if (rdmPage && rdmPage.editRowIndex === row && rdmPage.editColumnIndex === column)
            rdmPage.closeCellEditor()
    }
    function commit(value) {
        if (tableModel)
            tableModel.valueChanged(sourceRow, sourceColumn, value)
        finishEdit()
    }
    // An address or mask edit sends the address and the prefix length together.
    function commitAddress() {
        var prefix = Editors.prefixOf(tableModel.getSUBnet(sourceRow))
        commit(tableModel.getIP(sourceRow) + "." + prefix)
    }
    function acceptNumber(text) {
        var value = Editors.numberText(editor, text)
        if (value === "" || value === shownText.replace("%", ""))
            finishEdit()
        else
            commit(value)
    }
    function acceptLabel(text) {
        if (text === shownText)
            finishEdit()
        else
            commit(text)
    }
    // The address texts the address editors start from, and the pan/tilt limits
    // state, follow what the cells show.
    function handOverShownText() {
        if (!tableModel)
            return
        if (sourceColumn === Editors.IP_ADDRESS_ID)
            tableModel.setIP(sourceRow, shownText)
        else if (sourceColumn === Editors.SUBNET_MASK_ID)
            tableModel.setSUBnet(sourceRow, shownText)
        else if (sourceColumn === Editors.ENABLE_PAN_TILT_LIMITS_ID)
            tableModel.setEnablePanTiltSts(sourceRow, shownText)
    }
    onShownTextChanged: handOverShownText()
    onSourceColumnChanged: handOverShownText()
    onSourceRowChanged: {
        handOverShownText()
        if (rdmPage)
            rdmPage.statusCellMoved(cell)
    }

    Text {
        objectName: "rdmCellText"
        visible: !cell.editing
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: cell.infoShown ? infoIcon.width + 6 : 4
        text: cell.shownText
        textFormat: Text.PlainText
        color: cell.selection === true ? ThemeHandler.spreadsheetSelectedText_color
               : cell.modified === true ? ThemeHandler.tableCellModifiedText_color : ThemeHandler.text_color
        font.family: Editors.FONT_FAMILY
        font.italic: cell.modified === true
        font.pixelSize: Editors.FONT_SIZE
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    // A change the fixture did not take: a bar along the cell, the reason on hover.
    Rectangle {
        id: refusalMark
        objectName: "rdmRefusalMark"
        readonly property string text: cell.refusalText
        visible: text !== "" && !cell.editing
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 4
        color: ThemeHandler.tableCellRefused_color
    }

    MouseArea {
        id: cellMouse
        anchors.fill: parent
        enabled: !cell.editing
        hoverEnabled: refusalMark.visible || cell.isStatusCell
        ToolTip.visible: refusalMark.visible && containsMouse
        ToolTip.text: refusalMark.text
        ToolTip.delay: 300
        onContainsMouseChanged: cell.statusHovered(containsMouse)
        onPressed: cell.statusPressClosed = cell.rdmPage !== null && cell.isStatusCell && cell.rdmPage.statusCellPressed(cell)
        onClicked: function(mouse) {
            cell.choose(mouse.modifiers)
            cell.statusClicked()
        }
        onDoubleClicked: cell.openEditor()
    }

    TovrekImage {
        id: infoIcon
        objectName: "rdmInfoIcon"
        visible: cell.infoShown && !cell.editing
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        source: ThemeHandler.aboutInfoIcon
        MouseArea {
            anchors.fill: parent
            onClicked: cell.infoClicked()
        }
    }

    Loader {
        id: editorLoader
        anchors.fill: parent
        active: cell.editing && cell.editor !== null
        // An editor closed under the keyboard (its row filtered out, sorted away or gone)
        // leaves the focus in this empty loader, a focus scope inside a cell the view
        // reuses: keys then reach nothing, and the next press on the table's header moves
        // the focus and lays the table out under the pointer. The table takes it back,
        // once the change that closed the editor has ended. The loader gives up its own
        // focus first: the view is a focus scope too, and would hand it straight back.
        onActiveChanged: if (!active) focusHandBack.restart()
        Timer {
            id: focusHandBack
            interval: 0
            onTriggered: {
                if (editorLoader.active || !editorLoader.activeFocus || !cell.rdmPage)
                    return
                editorLoader.focus = false
                cell.rdmPage.setTableFocus()
            }
        }
        sourceComponent: !cell.editor ? null
                         : cell.editor.kind === "list" || cell.editor.kind === "textList" ? listEditor
                         : cell.editor.kind === "number" ? numberEditor
                         : cell.editor.kind === "steps" ? stepsEditor
                         : cell.editor.kind === "ip" ? ipEditor
                         : cell.editor.kind === "mask" ? maskEditor : textEditor
    }

    Component {
        id: listEditor
        ComboBox {
            id: combo
            objectName: "rdmListEditor"
            readonly property int openedIndex: cell.currentListIndex()
            model: cell.listEntries()
            currentIndex: openedIndex
            // only a change of the chosen entry is an edit
            onActivated: function(index) {
                if (index === openedIndex)
                    cell.finishEdit()
                else
                    cell.commit(cell.editor.kind === "textList" ? combo.textAt(index) : index)
            }
            Component.onCompleted: popup.open()
            popup.onClosed: if (cell.editing) cell.finishEdit()
        }
    }
    Component {
        id: numberEditor
        TextField {
            objectName: "rdmNumberEditor"
            text: cell.shownText.replace("%", "")
            validator: RegularExpressionValidator { regularExpression: /-?[0-9,]{0,12}/ }
            selectByMouse: true
            Component.onCompleted: { forceActiveFocus(); selectAll() }
            onAccepted: cell.acceptNumber(text)
            Keys.onEscapePressed: cell.finishEdit()
            onActiveFocusChanged: if (!activeFocus && cell.editing) cell.finishEdit()
        }
    }
    Component {
        id: stepsEditor
        SpinBox {
            id: steps
            objectName: "rdmStepsEditor"
            readonly property var entries: cell.editor.entries
            readonly property int openedIndex: cell.openedStepIndex()
            from: 0
            to: entries.length - 1
            value: openedIndex
            editable: !cell.editor.readOnly
            // a typed entry that is not in the list keeps the one shown before
            valueFromText: function(text, locale) {
                var i = entries.indexOf(String(text).trim())
                return i < 0 ? steps.value : i
            }
            textFromValue: function(value, locale) { return entries[value] !== undefined ? entries[value] : "" }
            // only a change of the entry is an edit: Enter on the entry it opened at
            // sends nothing, also where that entry is only near the shown value
            function accept() {
                if (value === openedIndex)
                    cell.finishEdit()
                else
                    cell.commit(entries[value])
            }
            Keys.onReturnPressed: accept()
            Keys.onEnterPressed: accept()
            Keys.onEscapePressed: cell.finishEdit()
            Component.onCompleted: forceActiveFocus()
            onActiveFocusChanged: if (!activeFocus && cell.editing) cell.finishEdit()
        }
    }
    Component {
        id: ipEditor
        Row {
            id: octets
            objectName: "rdmIpEditor"
            readonly property var shown: Editors.octetsOf(cell.shownText)
            // the four fields as typed
            property var typed: shown.slice()
            // the four fields as an address, each field above 255 read as 255
            function address() { return Editors.addressOf(typed) }
            function accept() {
                var typed = address()
                if (typed === shown.join(".")) {
                    cell.finishEdit()
                    return
                }
                cell.tableModel.setIP(cell.sourceRow, typed)
                cell.commitAddress()
            }
            // the editor closes when the focus leaves all four fields
            Timer {
                id: focusFieldLeft
                interval: 0
                onTriggered: {
                    for (var i = 0; i < 4; ++i)
                        if (octetRepeater.itemAt(i) && octetRepeater.itemAt(i).activeFocus)
                            return
                    if (cell.editing)
                        cell.finishEdit()
                }
            }
            Repeater {
                id: octetRepeater
                model: 4
                TextField {
                    required property int index
                    objectName: "rdmIpOctet" + index
                    width: cell.width / 4
                    height: cell.height
                    text: octets.shown[index]
                    validator: IntValidator { bottom: 0; top: 999 }
                    selectByMouse: true
                    Component.onCompleted: if (index === 0) { forceActiveFocus(); selectAll() }
                    onTextChanged: { var t = octets.typed.slice(); t[index] = text; octets.typed = t }
                    onAccepted: octets.accept()
                    Keys.onEscapePressed: cell.finishEdit()
                    onActiveFocusChanged: if (!activeFocus) focusFieldLeft.restart()
                }
            }
        }
    }
    Component {
        id: maskEditor
        SpinBox {
            id: mask
            objectName: "rdmMaskEditor"
            readonly property int shownPrefix: Editors.prefixOf(cell.shownText)
            property bool sent: false
            from: 0
            to: 32
            value: Math.max(0, shownPrefix)
            editable: false
            textFromValue: function(value, locale) { return Editors.maskOf(value) }
            // the arrows move the mask one bit at a time
            onValueModified: cell.tableModel.setSUBnet(cell.sourceRow, Editors.maskOf(value))
            function accept() {
                if (value === shownPrefix) {
                    cell.finishEdit()
                } else {
                    sent = true
                    cell.commitAddress()
                }
            }
            // a mask stepped to but not sent is forgotten
            Component.onDestruction: if (!sent && cell.tableModel) cell.tableModel.setSUBnet(cell.sourceRow, cell.shownText)
            Keys.onReturnPressed: accept()
            Keys.onEnterPressed: accept()
            Keys.onEscapePressed: cell.finishEdit()
            Component.onCompleted: forceActiveFocus()
            onActiveFocusChanged: if (!activeFocus && cell.editing) cell.finishEdit()
        }
    }
    Component {
        id: textEditor
        TextField {
            objectName: "rdmTextEditor"
            text: cell.shownText
            maximumLength: cell.editor.max !== undefined ? cell.editor.max : 32767
            selectByMouse: true
            Component.onCompleted: { forceActiveFocus(); selectAll() }
            onAccepted: cell.acceptLabel(text)
            Keys.onEscapePressed: cell.finishEdit()
            onActiveFocusChanged: if (!activeFocus && cell.editing) cell.finishEdit()
        }
    }
}
