import QtQuick
import QtQuick.Controls
import "../../Components"
import "../../../other/QuarvoConst.js" as PR
import "TemplateRows.js" as Rows
import "TemplateSteps.js" as Steps

// One parameter of the template window: the tick box bound to "Apply", the value
// control (enabled while ticked) and, in the Patch section, the auto-increment box.
// It reads the template through the window's editor, or the fixture's current value
// through the template table when the window reads from the fixture, and writes every
// user change into the template.
Column {
    id: tplRow
    objectName: "tplRow_" + param.key
    property var view: null
    property var param: ({})

    property bool supported: false
    property bool applied: false
    // a list index, a number, a text, or { octets, mask } for the address rows
    property var shown: null
    property bool autoIncrement: false
    property int addressBox: Rows.UNCHECKED
    // the template holds "Value" as another type than text (a later version's number,
    // object or array): kept as stored until the user gives the row a value
    property bool unreadable: false
    readonly property bool showsUnreadable: unreadable && shown === null
    // the row's flags ("Apply", "Support", the auto-increment ones) the template holds as
    // another type than true or false: shown off, kept as stored until the user ticks
    property var unreadableFlags: []
    // the window reads from the fixture and the fixture never reported this value: the
    // control shows "N/A" as the RDM table does, and the row has no value to apply until
    // the fixture reports one or the user gives it one
    property bool notRead: false
    readonly property bool showsNotRead: notRead && shown === null
    // the window reads from the fixture and the control cannot hold the fixture's value
    // (its list has no entry for it, it lies outside the spin box's range, the mask is no
    // prefix): the control shows it as the RDM table does (this text), and the row has
    // no value to apply until the user gives it one
    property string unlistedText: ""
    readonly property bool showsUnlisted: unlistedText !== "" && shown === null
    // the user gave the row a value since the window opened: it stays what the row
    // applies when the fixture's values are read again
    property bool userGiven: false

    readonly property bool readFromFixture: view !== null && view.preadFromFixture
    readonly property bool ipRows: param.kind === "ip"
    readonly property bool rowEnabled: !ipRows || (view !== null && view.ipModeIndex === Rows.SEQUENTIAL)
    readonly property bool valueEnabled: applied && rowEnabled
    readonly property var entries: {
        if (view === null)
            return param.entries || []
        if (param.from === "dmxModes")
            return view.pavailableDMXModes
        if (param.from === "dimmerModes")
            return view.pavailableDimmerModes
        if (param.from === "selfTests")
            return view.selfTests
        return param.entries || []
    }
    readonly property var addressContext: view === null ? ({}) : view.addressContext
    readonly property real labelWidth: 230
    readonly property real incrWidth: 50

    // a support flag that cannot be read leaves the row in sight, named as unreadable
    visible: supported || unreadableFlags.indexOf("Support") >= 0
    spacing: 4

    function group() { return Rows.groupOf(param) }
    function read(attribute) {
        return view && view.editor ? view.editor.getValueFromTemplateJson(group(), param.key, attribute) : PR.const_RDM_NOT_AVAILABLE
    }
    // False when the template did not take the change: the window then says so and
    // every row shows again what the template holds.
    function write(attribute, text) {
        if (!view || !view.editor)
            return false
        if (view.editor.updateTemplateJsonFile(group(), param.key, attribute, text)) {
            if (attribute === "Value")
                unreadable = false
            else if (unreadableFlags.indexOf(attribute) >= 0)
                unreadableFlags = unreadableFlags.filter(function (f) { return f !== attribute })
            return true
        }
        view.editNotSaved()
        return false
    }
    function writeValue() {
        return param.kind === "check" || write("Value", Rows.valueText(param, shown))
    }

    // Everything from the template (and the fixture), as the window opens.
    function load() {
        var flags = ["Apply", "Support"]
        if (param.incr === "check" || param.incr === "address")
            flags.push("Auto Increment Enable")
        if (param.incr === "address")
            flags.push("OverFlow Enable")
        var odd = []
        for (var i = 0; i < flags.length; ++i)
            if (read(flags[i]) === undefined)
                odd.push(flags[i])
        unreadableFlags = odd
        supported = read("Support") === true
        applied = read("Apply") === true
        if (param.incr === "check")
            autoIncrement = read("Auto Increment Enable") === true
        if (param.incr === "address")
            addressBox = Rows.addressBoxOf(read("Auto Increment Enable"), read("OverFlow Enable"))
        var text = read("Value")
        unreadable = text === undefined || text === null
        notRead = false
        unlistedText = ""
        userGiven = false
        if (param.kind !== "check") {
            shown = unreadable ? null : Rows.shownFromTemplate(param, text === PR.const_RDM_NOT_AVAILABLE ? "" : text)
            if (readFromFixture)
                readFixture(false)
        }
    }
    // The fixture's current value; a ticked row stores what it now shows, so the
    // apply writes the value the user sees.
    function readFixture(store) {
        if (!view || !view.templateTable || param.kind === "check" || view.ptableRow < 0)
            return
        var value = view.templateTable.getCurrentValue(view.ptableRow, param.key)
        notRead = value === PR.const_RDM_NOT_AVAILABLE
        unlistedText = ""
        if (notRead) {
            // nothing of the template's own is shown as if the fixture held it
            shown = null
            return
        }
        var s = Rows.shownFromFixture(param, value, view.fixtureContext())
        if (s === null) {
            // nor for a value the control cannot hold
            if (value !== undefined && value !== null) {
                unlistedText = Rows.fixtureText(param, value)
                shown = null
            }
            return
        }
        shown = s
        if (store && applied)
            writeValue()
    }

    // What a control shows in place of a value it does not have: "N/A" for one the
    // fixture never reported, the fixture's value its list has no entry for, the words
    // for a template value that cannot be read, else `otherwise`.
    function placeholder(otherwise) {
        return showsNotRead ? PR.const_RDM_NOT_AVAILABLE : showsUnlisted ? unlistedText
             : showsUnreadable ? PR.const_TPL_VALUE_UNREADABLE : otherwise
    }

    // The address and mask shown; none shown (an address that cannot be read) counts as
    // 0.0.0.0 with mask 0.0.0.0 once the user edits a part of it.
    function addressShown() { return shown !== null ? shown : Rows.ipFieldsOfValue("") }

    function setApplied(on) {
        applied = on
        if (!write("Apply", on ? "true" : "false"))
            return
        // the applier resets the limits for a "Value" of 1 (and nothing for 0)
        if (param.kind === "check" && !write("Value", on ? "1" : "0"))
            return
        if (readFromFixture)
            readFixture(true)
        view.rowChangedByUser(param.key)
    }
    function choose(value) {
        shown = value
        userGiven = true
        if (writeValue())
            view.rowChangedByUser(param.key)
    }
    function setAutoIncrement(on) {
        autoIncrement = on
        write("Auto Increment Enable", on ? "true" : "false")
    }
    function setAddressBox(state) {
        if (state === addressBox)
            return
        addressBox = state
        var flags = Rows.addressBoxFlags(state)
        if (write("Auto Increment Enable", flags.autoIncrement ? "true" : "false"))
            write("OverFlow Enable", flags.overflow ? "true" : "false")
    }
    function clickAddressBox() { setAddressBox(Rows.addressBoxNext(addressBox, addressContext)) }

    onSupportedChanged: if (view) view.rowStateChanged(param.key)
    onAppliedChanged: if (view) view.rowStateChanged(param.key)
    onShownChanged: if (view) view.rowStateChanged(param.key)

    Component.onCompleted: if (view) view.registerRow(param.key, tplRow)
    Component.onDestruction: if (view) view.unregisterRow(param.key, tplRow)

    Connections {
        target: tplRow.view
        function onReloadRows() { tplRow.load() }
        function onAddressBoxReset() { if (tplRow.param.incr === "address") tplRow.setAddressBox(Rows.UNCHECKED) }
    }
    Connections {
        target: tplRow.readFromFixture && tplRow.view ? tplRow.view.templateTable : null
        function onValueModified(parameter) {
            if (parameter === tplRow.param.key && !tplRow.userGiven)
                tplRow.readFixture(true)
        }
    }

    // ------------------------------------------------------------ the parameter's row
    Row {
        spacing: 8
        TovrekCheckBox {
            objectName: "tplApply_" + tplRow.param.key
            width: tplRow.labelWidth
            text: tplRow.param.label
            checked: tplRow.applied
            enabled: tplRow.rowEnabled
            onToggled: tplRow.setApplied(checked)
        }
        Loader {
            id: control
            sourceComponent: tplRow.param.kind === "text" ? textControl
                           : tplRow.param.kind === "list" ? listControl
                           : tplRow.param.kind === "spin" ? spinControl
                           : tplRow.param.kind === "showId" ? showIdControl
                           : tplRow.param.kind === "contrast" ? contrastControl
                           : tplRow.param.kind === "ip" ? addressControl : null
        }
        Item {
            width: tplRow.incrWidth
            height: 1
            visible: tplRow.param.section === Rows.PATCH
            TovrekCheckBox {
                objectName: tplRow.param.incr === "check" ? "tplIncr_" + tplRow.param.key : ""
                visible: tplRow.param.incr === "check"
                checked: tplRow.autoIncrement
                enabled: !tplRow.readFromFixture && tplRow.rowEnabled
                onToggled: tplRow.setAutoIncrement(checked)
            }
            TovrekCheckBox {
                objectName: tplRow.param.incr === "address" ? "tplAddressBox" : ""
                visible: tplRow.param.incr === "address"
                tristate: true
                enabled: !tplRow.readFromFixture && Rows.addressBoxEnabled(tplRow.addressContext)
                checkState: tplRow.addressBox === Rows.OVERFLOW ? Qt.PartiallyChecked
                          : tplRow.addressBox === Rows.INCREMENT ? Qt.Checked : Qt.Unchecked
                nextCheckState: function () {
                    tplRow.clickAddressBox()
                    return tplRow.addressBox === Rows.OVERFLOW ? Qt.PartiallyChecked
                         : tplRow.addressBox === Rows.INCREMENT ? Qt.Checked : Qt.Unchecked
                }
            }
        }
    }
    // ------------------------------------------------------------ the mask's row
    Loader {
        active: tplRow.ipRows
        sourceComponent: maskRow
    }

    Component {
        id: maskRow
        Row {
            spacing: 8
            TovrekCheckBox {
                objectName: "tplApplyMask"
                width: tplRow.labelWidth
                text: PR.const_TPL_SUBNET_MASK
                checked: tplRow.applied
                enabled: tplRow.rowEnabled
                onToggled: tplRow.setApplied(checked)
            }
            TemplateStepBox {
                objectName: "tplMask"
                readOnly: true
                enabled: tplRow.valueEnabled
                text: tplRow.shown ? tplRow.shown.mask : ""
                placeholderText: tplRow.placeholder("")
                upEnabled: Steps.maskUpEnabled(text)
                downEnabled: Steps.maskDownEnabled(text)
                onStepUp: tplRow.choose({ octets: tplRow.addressShown().octets, mask: Steps.maskUp(tplRow.addressShown().mask) })
                onStepDown: tplRow.choose({ octets: tplRow.addressShown().octets, mask: Steps.maskDown(tplRow.addressShown().mask) })
            }
        }
    }
    Component {
        id: textControl
        TovrekTextField {
            objectName: "tplText_" + tplRow.param.key
            width: 260
            maximumLength: tplRow.param.max
            placeholderText: tplRow.placeholder(PR.const_TPL_LABEL_PLACEHOLDER)
            enabled: tplRow.valueEnabled
            text: tplRow.shown === null ? "" : String(tplRow.shown)
            onTextEdited: tplRow.choose(text)
        }
    }
    Component {
        id: listControl
        ComboBox {
            objectName: "tplList_" + tplRow.param.key
            width: 260
            model: tplRow.entries
            enabled: tplRow.valueEnabled
            currentIndex: typeof tplRow.shown === "number" ? tplRow.shown : -1
            displayText: tplRow.placeholder(currentText)
            onActivated: function (index) { tplRow.choose(index) }
        }
    }
    Component {
        id: spinControl
        TemplateStepBox {
            objectName: "tplSpin_" + tplRow.param.key
            fieldWidth: 232
            enabled: tplRow.valueEnabled
            text: tplRow.shown === null ? "" : String(tplRow.shown)
            placeholderText: tplRow.placeholder("")
            upEnabled: Number(text) < tplRow.param.max
            downEnabled: Number(text) > tplRow.param.min
            onStepUp: tplRow.choose(Rows.clampSpin(tplRow.param, Number(tplRow.shown) + 1))
            onStepDown: tplRow.choose(Rows.clampSpin(tplRow.param, Number(tplRow.shown) - 1))
            onTyped: function (typedText) {
                // a field showing no value ("N/A") that the user only passed through
                // (focus in and out) is given nothing
                if (tplRow.showsNotRead && typedText === "")
                    return
                var n = parseInt(typedText, 10)
                // a value above the maximum (or below the minimum) becomes that end; the
                // field shows it again even when the value itself did not change
                tplRow.shown = null
                tplRow.choose(isNaN(n) ? tplRow.param.min : Rows.clampSpin(tplRow.param, n))
            }
        }
    }
    Component {
        id: showIdControl
        TemplateStepBox {
            objectName: "tplSteps_" + tplRow.param.key
            fieldWidth: 232
            readOnly: true
            enabled: tplRow.valueEnabled
            text: tplRow.shown === null ? "" : String(tplRow.shown)
            placeholderText: tplRow.placeholder("")
            onStepUp: tplRow.choose(Steps.showIdUp(Number(tplRow.shown)))
            onStepDown: tplRow.choose(Steps.showIdDown(Number(tplRow.shown)))
        }
    }
    Component {
        id: contrastControl
        TemplateStepBox {
            objectName: "tplSteps_" + tplRow.param.key
            fieldWidth: 232
            readOnly: true
            enabled: tplRow.valueEnabled
            text: tplRow.shown === null ? "" : String(tplRow.shown)
            placeholderText: tplRow.placeholder("")
            onStepUp: tplRow.choose(Steps.contrastUp(Number(tplRow.shown)))
            onStepDown: tplRow.choose(Steps.contrastDown(Number(tplRow.shown)))
        }
    }
    Component {
        id: addressControl
        Row {
            id: octets
            spacing: 4
            // the fields show the address shown, and nothing (their placeholders) when
            // none is
            function fill() {
                for (var i = 0; i < 4; ++i) {
                    var field = octetRepeater.itemAt(i) as TovrekTextField
                    if (field && tplRow.shown && tplRow.shown.octets)
                        field.text = tplRow.shown.octets[i]
                    else if (field && tplRow.shown === null)
                        field.text = ""
                }
            }
            function edited(i, text) {
                var capped = Steps.addressOctet(text)
                var field = octetRepeater.itemAt(i) as TovrekTextField
                if (field.text !== capped)
                    field.text = capped
                var values = ["0", "0", "0", "0"]
                for (var k = 0; k < 4; ++k) {
                    var t = (octetRepeater.itemAt(k) as TovrekTextField).text
                    if (t !== "")
                        values[k] = t
                }
                tplRow.choose({ octets: values, mask: tplRow.addressShown().mask })
            }
            Repeater {
                id: octetRepeater
                model: 4
                TovrekTextField {
                    required property int index
                    objectName: "tplOctet_" + index
                    width: 56
                    enabled: tplRow.valueEnabled
                    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,3}/ }
                    placeholderText: tplRow.placeholder("")
                    onTextEdited: octets.edited(index, text)
                }
            }
            Connections {
                target: tplRow
                function onShownChanged() { octets.fill() }
            }
            Component.onCompleted: fill()
        }
    }
}
