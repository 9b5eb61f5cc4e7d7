import QtQuick
import QtQuick.Window
import QtTest
import QVSettings 1.0
import StandInLog 1.0
import "stubs"
import "stubs/TemplateWorkingCopy.js" as WorkingCopy
import "../../qml/Views/FixtureConfiguration" as Fc
import "../../qml/Views/FixtureConfiguration/TemplateRows.js" as Rows
import "../../qml/Views/Common" as Common
import "../../other/QuarvoConst.js" as PR

// The template window over stand-ins of the hub, the template table and its own
// template editor (whose working copy the test reads): sections, the start address's
// box, the stepped fields, the address and mask, the fixture's values, and what the
// buttons hand to the editor and the hub.
TestCase {
    id: testCase
    name: "TemplateView"
    when: windowShown

    Window { id: host; width: 1400; height: 1000; visible: true }

    Component { id: configComponent; Common.GlobalConfig {} }
    Component { id: hubComponent; StubRdmConfigure {} }
    Component { id: tableComponent; StubTemplateTable {} }
    Component { id: viewComponent; Fc.TemplateView { width: 1400; height: 1000 } }
    // the page the window sits in, which the user leaves
    Component { id: pageComponent; Item { width: 1400; height: 1000 } }

    property var hub: null
    property var table: null
    property var view: null
    property var navigated: []

    function init() {
        SettingsBackend.reset({})
        host.requestActivate()
        StandInLog.reset()
        navigated = []
        table = createTemporaryObject(tableComponent, testCase)
        hub = createTemporaryObject(hubComponent, testCase, { templateTableModel: table })
        var cfg = createTemporaryObject(configComponent, host.contentItem, { ctxRdmConfigure: hub })
        view = createTemporaryObject(viewComponent, host.contentItem, { globalConfig: cfg })
        verify(view !== null)
        view.navigateFcSubPage.connect(function (page) { navigated = navigated.concat([page]) })
    }
    function open(kind, readFromFixture, model, working) {
        view.openWindow(kind || Rows.KIND_CREATE, 0, "Maker", model || "Model A",
                        working || (kind === Rows.KIND_EDIT ? "Night.json" : "TempFile.json"), readFromFixture === true)
        verify(view.editor !== null)
        waitForRendering(view)
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var hit = find(kids[i], name)
            if (hit)
                return hit
        }
        return null
    }
    // by object name, scrolled into the sections' view when it is in there
    function control(name) {
        var item = find(view, name)
        verify(item !== null, name)
        var area = find(view, "tplSections")
        var y = item.mapToItem(area.contentItem, 0, 0).y
        if (y >= 0 && y < area.contentHeight && (y < area.contentY || y + item.height > area.contentY + area.height)) {
            area.contentY = Math.max(0, Math.min(y, area.contentHeight - area.height))
            waitForRendering(view)
        }
        return item
    }
    function row(key) { return view.rowItems[key] }
    // the working copy's attribute, as the editor holds it
    function stored(key, attribute) {
        var copy = StandInLog.answer(WorkingCopy.KEY, {})
        var group = Rows.groupOf(Rows.rowOf(key))
        return copy[group] && copy[group][key] ? copy[group][key][attribute] : undefined
    }
    function openSection(index) {
        if (!view.openSections[index]) {
            mouseClick(control("tplTab_" + index))
            waitForRendering(view)
        }
        compare(view.openSections[index], true)
    }
    function tick(key) {
        openSection(Rows.rowOf(key).section)
        mouseClick(control("tplApply_" + key))
    }
    function choose(key, index) {
        var combo = control("tplList_" + key)
        combo.currentIndex = index
        combo.activated(index)
    }
    function typeInto(item, text) {
        item.forceActiveFocus()
        item.selectAll()
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    // ------------------------------------------------------------ sections
    function test_sections_data() {
        var ucm = ["UCM SHOW ID", "UCM SHOW KEY", "UCM RF OUTPUT POWER", "UCM ANTENNA TYPE"]
        return [
            { tag: "everything supported", unsupported: [], supported: [true, true, true, true, true, true, true, true, true] },
            { tag: "no UCM parameter", unsupported: ucm, supported: [true, false, true, true, true, true, true, true, true] },
            { tag: "one UCM parameter left", unsupported: ucm.slice(1), supported: [true, true, true, true, true, true, true, true, true] },
            { tag: "no service parameter",
              unsupported: ["Device Hours", "Power Cycles", "Lamp Hours", "Lamp Strikes", "Fan Clean", "Self Test", "Fixture Length"],
              supported: [true, true, true, true, true, true, true, true, false] }
        ]
    }
    function test_sections(data) {
        StandInLog.setAnswer("RDM_TemplateCreateEdit.unsupported", data.unsupported)
        open()
        for (var i = 0; i < 9; ++i) {
            compare(control("tplTab_" + i).enabled, data.supported[i], "tab " + i)
            compare(control("tplTab_" + i).underlined, false, "tab " + i)
        }
        for (var k = 0; k < data.unsupported.length; ++k)
            compare(row(data.unsupported[k]).visible, false, data.unsupported[k])
        // only the Patch section is open, and the editor knows it
        compare(view.openSections, [true, false, false, false, false, false, false, false, false])
        compare(view.editor.selectedTabs, ["Patch"])
    }

    function test_tabs_toggle_sections() {
        open()
        mouseClick(control("tplTab_2"))
        compare(control("tplSection_2").visible, true)
        compare(view.editor.selectedTabs, ["Patch", "Light"])
        mouseClick(control("tplTab_7"))
        compare(view.editor.selectedTabs, ["Patch", "Light", "Pan"])
        mouseClick(control("tplTab_2"))
        compare(control("tplSection_2").visible, false)
        compare(view.editor.selectedTabs, ["Patch", "Pan"])
    }

    function test_ticking_a_power_row_underlines_its_tab() {
        open()
        tick("Hibernation")
        compare(stored("Hibernation", "Apply"), true)
        compare(control("tplTab_5").underlined, true)
        compare(control("tplList_Hibernation").enabled, true)
        mouseClick(control("tplApply_Hibernation"))
        compare(stored("Hibernation", "Apply"), false)
        compare(control("tplTab_5").underlined, false)
        compare(control("tplList_Hibernation").enabled, false)
    }

    function test_list_writes_its_index() {
        open()
        tick("Cooling Mode")
        choose("Cooling Mode", 4)
        compare(stored("Cooling Mode", "Value"), "4")
    }

    // ------------------------------------------------------------ values that cannot be read
    // A "Value" of another type than text (a later version's number, object or array)
    // is not shown as an empty or made-up value: its control says it cannot be read,
    // the window names it as it opens, and the template keeps it as stored (ticks and
    // other changes included) until the user gives the row a value of its own.
    function test_a_value_that_cannot_be_read_data() {
        return [
            { tag: "label, a number", key: "Fixture Label", value: 123, control: "tplText_Fixture Label",
              shows: "placeholderText", given: "Front" },
            { tag: "fixture ID, an object", key: "Fixture ID", value: { n: 4 }, control: "tplSpin_Fixture ID_field",
              shows: "placeholderText", given: "9" },
            { tag: "list, an array", key: "Cooling Mode", value: [2], control: "tplList_Cooling Mode",
              shows: "displayText", given: "3" },
            { tag: "address, null", key: "IP Address", value: null, control: "tplOctet_0", shows: "placeholderText",
              given: "12.0.0.0.0" }
        ]
    }
    function test_a_value_that_cannot_be_read(data) {
        var values = { "IP Address Mode": "2" }
        values[data.key] = data.value
        StandInLog.setAnswer("RDM_TemplateCreateEdit.values", values)
        open(Rows.KIND_EDIT)
        compare(control("tplStatusText").text, PR.const_TPL_VALUES_UNREADABLE + data.key)
        mouseClick(control("tplMainButton"))
        compare(control("tplMainButton").lbl_text, "SAVE")
        tick(data.key)
        var shown = control(data.control)
        compare(shown[data.shows], PR.const_TPL_VALUE_UNREADABLE)
        if (data.shows === "placeholderText")
            compare(shown.text, "")
        compare(stored(data.key, "Apply"), true)
        compare(stored(data.key, "Value"), data.value)
        // another row's change leaves it too
        tick("Pan Invert")
        compare(stored(data.key, "Value"), data.value)
        compare(StandInLog.of("RDM_TemplateCreateEdit.update").filter(function (u) {
            return u[1] === data.key && u[2] === "Value" }), [])
        // a value the user gives is the row's from then on
        if (data.key === "Cooling Mode") {
            choose(data.key, 3)
        } else {
            typeInto(shown, data.given.split(".")[0])
            if (data.key === "Fixture ID")
                keyClick(Qt.Key_Return)
        }
        compare(stored(data.key, "Value"), data.given)
        if (data.shows === "displayText")
            compare(shown.displayText, shown.currentText)
        else
            verify(shown.placeholderText !== PR.const_TPL_VALUE_UNREADABLE)
    }

    // A tick box's flag held as another type than true or false (a later version's
    // text or number) is not shown as off without a word: the window names the row and
    // the flag as it opens, and the template keeps the flag as stored while other rows
    // change.
    function test_a_flag_that_cannot_be_read_data() {
        return [
            { tag: "apply as text", key: "Fixture ID", flag: "Apply", stored: "true" },
            { tag: "support as a number", key: "Fixture Label", flag: "Support", stored: 1 },
            { tag: "auto increment as text", key: "Fixture ID", flag: "Auto Increment Enable", stored: "false" },
            { tag: "overflow as null", key: "DMX Start Address", flag: "OverFlow Enable", stored: null }
        ]
    }
    function test_a_flag_that_cannot_be_read(data) {
        var flags = {}
        flags[data.key] = {}
        flags[data.key][data.flag] = data.stored
        StandInLog.setAnswer("RDM_TemplateCreateEdit.flags", flags)
        open(Rows.KIND_EDIT)
        compare(control("tplStatusText").text, PR.const_TPL_FLAGS_UNREADABLE + data.key + " (" + data.flag + ")")
        verify(row(data.key).visible)
        mouseClick(control("tplMainButton"))
        tick("Pan Invert")
        compare(stored(data.key, data.flag), data.stored)
    }

    // ------------------------------------------------------------ start address box
    // clicks on the box and the state after each, with the rows ticked first
    function test_address_box_data() {
        return [
            { tag: "one universe", footprints: ["16", "24"], ticks: ["DMX Mode", "DMX Start Address"], states: [1, 0, 1] },
            { tag: "universe ticked too", footprints: ["16", "24"], ticks: ["DMX Mode", "DMX Start Address", "DMX Universe"],
              states: [1, 2, 0] },
            { tag: "more than 512 channels", footprints: ["16", "600"], mode: 1, ticks: ["DMX Mode", "DMX Start Address"],
              states: [2, 0, 2] }
        ]
    }
    function test_address_box(data) {
        StandInLog.setAnswer("templateTable.footprints", data.footprints)
        open()
        var box = control("tplAddressBox")
        compare(box.enabled, false)
        for (var i = 0; i < data.ticks.length; ++i)
            tick(data.ticks[i])
        if (data.mode !== undefined)
            choose("DMX Mode", data.mode)
        compare(box.enabled, true)
        for (var c = 0; c < data.states.length; ++c) {
            mouseClick(box)
            compare(row("DMX Start Address").addressBox, data.states[c], "click " + (c + 1))
            compare(stored("DMX Start Address", "Auto Increment Enable"), data.states[c] !== 0)
            compare(stored("DMX Start Address", "OverFlow Enable"), data.states[c] === 2)
        }
    }

    function test_address_box_starts_again_data() {
        return [
            { tag: "mode unticked", action: function () { mouseClick(control("tplApply_DMX Mode")) } },
            { tag: "address unticked", action: function () { mouseClick(control("tplApply_DMX Start Address")) } },
            { tag: "another mode", action: function () { choose("DMX Mode", 1) } }
        ]
    }
    function test_address_box_starts_again(data) {
        open()
        tick("DMX Mode")
        tick("DMX Start Address")
        mouseClick(control("tplAddressBox"))
        compare(stored("DMX Start Address", "Auto Increment Enable"), true)
        data.action()
        compare(row("DMX Start Address").addressBox, Rows.UNCHECKED)
        compare(stored("DMX Start Address", "Auto Increment Enable"), false)
        compare(stored("DMX Start Address", "OverFlow Enable"), false)
    }

    function test_increment_boxes() {
        open()
        mouseClick(control("tplIncr_Fixture ID"))
        compare(stored("Fixture ID", "Auto Increment Enable"), true)
        mouseClick(control("tplIncr_Fixture Label"))
        compare(stored("Fixture Label", "Auto Increment Enable"), true)
        compare(control("tplIncrHeader").enabled, true)
    }

    // ------------------------------------------------------------ stepped fields
    function test_show_id_and_contrast_steps_data() {
        return [
            { tag: "show ID up", key: "UCM SHOW ID", value: "101", arrow: "up", written: "102" },
            { tag: "show ID up across a gap", key: "UCM SHOW ID", value: "166", arrow: "up", written: "201" },
            { tag: "show ID up from outside", key: "UCM SHOW ID", value: "183", arrow: "up", written: "166" },
            { tag: "show ID down from outside", key: "UCM SHOW ID", value: "183", arrow: "down", written: "101" },
            { tag: "contrast up", key: "Display Contrast", value: "32", arrow: "up", written: "35" },
            { tag: "contrast up from outside", key: "Display Contrast", value: "50", arrow: "up", written: "3" },
            { tag: "contrast down", key: "Display Contrast", value: "100", arrow: "down", written: "96" }
        ]
    }
    function test_show_id_and_contrast_steps(data) {
        var values = {}
        values[data.key] = data.value
        StandInLog.setAnswer("RDM_TemplateCreateEdit.values", values)
        open()
        tick(data.key)
        var field = control("tplSteps_" + data.key + "_field")
        compare(field.text, data.value)
        compare(field.readOnly, true)
        mouseClick(control("tplSteps_" + data.key + "_" + data.arrow))
        compare(stored(data.key, "Value"), data.written)
        compare(field.text, data.written)
    }

    function test_spin_boxes_cap_typed_values_data() {
        return [
            { tag: "above the maximum", key: "Fixture ID", typed: "70000", written: "65535" },
            { tag: "within", key: "DMX Universe", typed: "12", written: "12" },
            { tag: "below the minimum", key: "DMX Start Address", typed: "0", written: "1" }
        ]
    }
    function test_spin_boxes_cap_typed_values(data) {
        open()
        tick(data.key)
        var field = control("tplSpin_" + data.key + "_field")
        typeInto(field, data.typed)
        keyClick(Qt.Key_Return)
        compare(stored(data.key, "Value"), data.written)
        compare(field.text, data.written)
    }

    // ------------------------------------------------------------ address and mask
    function openSequential(value) {
        StandInLog.setAnswer("RDM_TemplateCreateEdit.values", { "IP Address Mode": "2", "IP Address": value })
        open()
        tick("IP Address")
    }

    function test_address_field_caps_at_255() {
        openSequential("2.128.10.254.32")
        var field = control("tplOctet_0")
        typeInto(field, "300")
        compare(field.text, "255")
        compare(stored("IP Address", "Value"), "255.128.10.254.32")
    }

    function test_mask_steps_data() {
        return [
            { tag: "top: up disabled, down one bit", value: "2.128.10.254.32", mask: "255.255.255.255", up: false,
              arrow: "down", written: "2.128.10.254.31", after: "255.255.255.254" },
            { tag: "/24 up", value: "10.0.0.7.24", mask: "255.255.255.0", up: true,
              arrow: "up", written: "10.0.0.7.25", after: "255.255.255.128" },
            { tag: "/1 down to nothing", value: "10.0.0.7.1", mask: "128.0.0.0", up: true,
              arrow: "down", written: "10.0.0.7.0", after: "0.0.0.0" }
        ]
    }
    function test_mask_steps(data) {
        openSequential(data.value)
        var mask = control("tplMask")
        compare(mask.text, data.mask)
        compare(control("tplMask_up").enabled, data.up)
        mouseClick(control("tplMask_" + data.arrow))
        compare(stored("IP Address", "Value"), data.written)
        compare(mask.text, data.after)
        if (data.after === "0.0.0.0")
            compare(control("tplMask_down").enabled, false)
    }

    function test_address_rows_follow_the_address_mode() {
        StandInLog.setAnswer("RDM_TemplateCreateEdit.values", { "IP Address Mode": "2", "IP Address": "10.0.0.7.16" })
        open()
        tick("IP Address Mode")
        tick("IP Address")
        compare(control("tplApplyMask").checked, true)
        compare(control("tplOctet_0").enabled, true)
        // a fresh record of calls over the same working copy
        var copy = StandInLog.answer(WorkingCopy.KEY, {})
        StandInLog.reset()
        StandInLog.setAnswer(WorkingCopy.KEY, copy)
        choose("IP Address Mode", 0)
        compare(control("tplApply_IP Address").enabled, false)
        compare(control("tplApplyMask").enabled, false)
        compare(control("tplOctet_0").enabled, false)
        compare(control("tplMask").enabled, false)
        // the stored address stays as it was
        var writes = StandInLog.of("RDM_TemplateCreateEdit.update").filter(function (w) { return w[1] === "IP Address" })
        compare(writes, [])
        compare(control("tplOctet_3").text, "7")
    }

    function test_reset_limits_writes_apply_and_value() {
        open()
        tick("Reset Pan/Tilt Limits")
        compare(stored("Reset Pan/Tilt Limits", "Apply"), true)
        compare(stored("Reset Pan/Tilt Limits", "Value"), "1")
        mouseClick(control("tplApply_Reset Pan/Tilt Limits"))
        compare(stored("Reset Pan/Tilt Limits", "Apply"), false)
        compare(stored("Reset Pan/Tilt Limits", "Value"), "0")
    }

    // ------------------------------------------------------------ the fixture's values
    function fixtureValues(label) {
        return { "Fixture Label": label, "DMX Mode": "2: Extended 24ch", "Pan Invert": "On", "Fixture ID": 42,
                 "IP Address": "2.1.0.5.255.0.0.0", "Manual CTC": 3200 }
    }

    function test_fixture_values_bind_when_reading_from_the_fixture() {
        StandInLog.setAnswer("templateTable.values", fixtureValues("Stage Left"))
        open(Rows.KIND_CONFIGURE, true)
        compare(view.preadFromFixture, true)
        compare(control("tplText_Fixture Label").text, "Stage Left")
        compare(control("tplList_DMX Mode").currentIndex, 1)
        compare(control("tplList_Pan Invert").currentIndex, 1)
        compare(control("tplSpin_Fixture ID_field").text, "42")
        compare(control("tplOctet_0").text, "2")
        compare(control("tplMask").text, "255.0.0.0")
        openSection(2)
        compare(control("tplList_Manual CTC").currentText, "3200K")
        // the increment column is off while the window reads from the fixture
        compare(control("tplIncrHeader").enabled, false)
        compare(control("tplIncr_Fixture ID").enabled, false)
        compare(control("tplAddressBox").enabled, false)
    }

    function test_a_label_reported_by_the_fixture_shows_without_user_action() {
        StandInLog.setAnswer("templateTable.values", fixtureValues("Stage Left"))
        open(Rows.KIND_CONFIGURE, true)
        StandInLog.setAnswer("templateTable.values", fixtureValues("Stage Right"))
        table.valueModified("Fixture Label")
        compare(control("tplText_Fixture Label").text, "Stage Right")
        // another parameter's change leaves the field alone
        StandInLog.setAnswer("templateTable.values", fixtureValues("Wings"))
        table.valueModified("Fixture ID")
        compare(control("tplText_Fixture Label").text, "Stage Right")
    }

    function test_a_ticked_row_applies_the_value_it_shows() {
        StandInLog.setAnswer("templateTable.values", fixtureValues("Stage Left"))
        open(Rows.KIND_CONFIGURE, true)
        tick("DMX Mode")
        compare(stored("DMX Mode", "Value"), "1")
        tick("Fixture ID")
        compare(stored("Fixture ID", "Value"), "42")
        var values = fixtureValues("Stage Left")
        values["Fixture ID"] = 43
        StandInLog.setAnswer("templateTable.values", values)
        table.valueModified("Fixture ID")
        compare(control("tplSpin_Fixture ID_field").text, "43")
        compare(stored("Fixture ID", "Value"), "43")
    }

    // A value the fixture never reported (the table gives "N/A") shows "N/A", as on
    // the RDM table, never the 0 or "Off" of the template; so does a value the
    // control's list has no entry for show as the RDM table shows it (a lamp state code
    // without an entry, a mode or a colour temperature the lists lack, a curve number the
    // curve list lacks), or as its number where the table has no text naming it (a plain
    // list's code, a self test's number with no listed test); so does a number outside a
    // ranged row's range (a spin box's or the contrast's 1..100; never its nearest end)
    // and an address whose mask is no prefix (as its eight numbers). A tick takes no
    // value into the template and APPLY sends nothing while a ticked row has none. The
    // value the fixture reports later is shown and is the row's.
    //   read: what the table gives at first ("N/A" when not given), text: what the
    //   control shows for it, refused: the start of what APPLY says
    function test_values_never_read_data() {
        return [
            { tag: "list", key: "Pan Invert", control: "tplList_Pan Invert", shows: "displayText",
              report: "On", visible: "displayText", after: "On", stored: "1" },
            { tag: "spin box", key: "Fixture ID", control: "tplSpin_Fixture ID_field", shows: "placeholderText",
              report: 43, visible: "text", after: "43", stored: "43" },
            { tag: "label", key: "Fixture Label", control: "tplText_Fixture Label", shows: "placeholderText",
              report: "Wings", visible: "text", after: "Wings", stored: "Wings" },
            { tag: "address", key: "IP Address", control: "tplOctet_0", shows: "placeholderText",
              report: "2.1.0.5.255.0.0.0", visible: "text", after: "2", stored: "2.1.0.5.8" },
            { tag: "code without an entry", key: "Lamp State", control: "tplList_Lamp State", shows: "displayText",
              read: "0x5", text: "0x5", refused: PR.const_TPL_VALUES_UNLISTED,
              report: 3, visible: "displayText", after: "LAMP_STANDBY", stored: "3" },
            { tag: "mode without an entry", key: "DMX Mode", control: "tplList_DMX Mode", shows: "displayText",
              read: "3: Wide 40ch", text: "3: Wide 40ch", refused: PR.const_TPL_VALUES_UNLISTED,
              report: "1: Basic 16ch", visible: "displayText", after: "1: Basic 16ch", stored: "0" },
            { tag: "colour temperature without an entry", key: "Manual CTC", control: "tplList_Manual CTC",
              shows: "displayText", read: 3210, text: "3210K", refused: PR.const_TPL_VALUES_UNLISTED,
              report: 3200, visible: "displayText", after: "3200K", stored: "45" },
            { tag: "plain list code without an entry", key: "Color Mode", control: "tplList_Color Mode",
              shows: "displayText", read: "9", text: "9", refused: PR.const_TPL_VALUES_UNLISTED,
              report: 1, visible: "displayText", after: "Calibrated Color", stored: "1" },
            { tag: "self test without an entry", key: "Self Test", control: "tplList_Self Test",
              shows: "displayText", read: "0", text: "0", refused: PR.const_TPL_VALUES_UNLISTED,
              report: 2, visible: "displayText", after: "Tilt", stored: "2" },
            { tag: "curve without an entry", key: "Dimmer Curve", control: "tplList_Dimmer Curve",
              shows: "displayText", read: "Curve 4", text: "Curve 4", refused: PR.const_TPL_VALUES_UNLISTED,
              report: 2, visible: "displayText", after: "Square", stored: "2" },
            { tag: "number outside the range", key: "DMX Start Address", control: "tplSpin_DMX Start Address_field",
              shows: "placeholderText", read: 600, text: "600", refused: PR.const_TPL_VALUES_UNLISTED,
              report: 12, visible: "text", after: "12", stored: "12" },
            { tag: "contrast 0", key: "Display Contrast", control: "tplSteps_Display Contrast_field",
              shows: "placeholderText", read: 0, text: "0", refused: PR.const_TPL_VALUES_UNLISTED,
              report: 32, visible: "text", after: "32", stored: "32" },
            { tag: "contrast above 100", key: "Display Contrast", control: "tplSteps_Display Contrast_field",
              shows: "placeholderText", read: 762, text: "762", refused: PR.const_TPL_VALUES_UNLISTED,
              report: 100, visible: "text", after: "100", stored: "100" },
            { tag: "mask that is no prefix", key: "IP Address", control: "tplOctet_0", shows: "placeholderText",
              read: "2.1.0.5.255.0.255.0", text: "2.1.0.5.255.0.255.0", refused: PR.const_TPL_VALUES_UNLISTED,
              report: "2.1.0.5.255.0.0.0", visible: "text", after: "2", stored: "2.1.0.5.8" }
        ]
    }
    function test_values_never_read(data) {
        var values = fixtureValues("Stage Left")
        var text = data.text || PR.const_RDM_NOT_AVAILABLE
        values[data.key] = data.read !== undefined ? data.read : PR.const_RDM_NOT_AVAILABLE
        StandInLog.setAnswer("templateTable.values", values)
        // the address rows take values while the address mode is "Sequential"
        StandInLog.setAnswer("RDM_TemplateCreateEdit.values", { "IP Address Mode": "2" })
        open(Rows.KIND_CONFIGURE, true)
        openSection(Rows.rowOf(data.key).section)
        var shown = control(data.control)
        compare(shown[data.shows], text)
        if (data.shows === "placeholderText")
            compare(shown.text, "")
        var before = stored(data.key, "Value")
        tick(data.key)
        compare(stored(data.key, "Apply"), true)
        compare(stored(data.key, "Value"), before)
        compare(shown[data.shows], text)
        mouseClick(control("tplMainButton"))
        compare(StandInLog.count("RDM_ConfigureObj.applySettingsTemplate"), 0)
        compare(control("tplStatusText").text, (data.refused || PR.const_TPL_VALUES_NOT_READ) + data.key)
        mouseClick(control("tplMainButton"))
        compare(control("tplMainButton").lbl_text, "APPLY")

        values[data.key] = data.report
        StandInLog.setAnswer("templateTable.values", values)
        table.valueModified(data.key)
        compare(shown[data.visible], data.after)
        compare(stored(data.key, "Value"), data.stored)
        mouseClick(control("tplMainButton"))
        compare(StandInLog.of("RDM_ConfigureObj.applySettingsTemplate"), [["Model A", "TempFile.json"]])
    }

    // A row that shows "N/A" takes the value the user gives it, and that one is applied.
    function test_a_value_never_read_takes_the_users_choice() {
        var values = fixtureValues("Stage Left")
        values["Pan Invert"] = PR.const_RDM_NOT_AVAILABLE
        values["Fixture ID"] = PR.const_RDM_NOT_AVAILABLE
        StandInLog.setAnswer("templateTable.values", values)
        open(Rows.KIND_CONFIGURE, true)
        tick("Pan Invert")
        choose("Pan Invert", 0)
        compare(control("tplList_Pan Invert").displayText, "Off")
        compare(stored("Pan Invert", "Value"), "0")
        // a field only passed through is given nothing
        tick("Fixture ID")
        var field = control("tplSpin_Fixture ID_field")
        field.forceActiveFocus()
        verify(field.activeFocus)
        field.focus = false
        verify(!field.activeFocus)
        compare(field.placeholderText, "N/A")
        compare(StandInLog.of("RDM_TemplateCreateEdit.update").filter(function (u) {
            return u[1] === "Fixture ID" && u[2] === "Value" }), [])
        typeInto(field, "7")
        keyClick(Qt.Key_Return)
        compare(stored("Fixture ID", "Value"), "7")
        mouseClick(control("tplMainButton"))
        compare(StandInLog.count("RDM_ConfigureObj.applySettingsTemplate"), 1)
    }

    // The fixture's values read again (its row sent again, a change record) do not take
    // the place of a value the user gave a row since the window opened: that one is
    // what APPLY writes. A row the user left alone follows the fixture.
    function test_values_read_again_keep_the_users_choice() {
        StandInLog.setAnswer("templateTable.values", fixtureValues("Stage Left"))
        open(Rows.KIND_CONFIGURE, true)
        tick("Fixture ID")
        typeInto(control("tplSpin_Fixture ID_field"), "7")
        keyClick(Qt.Key_Return)
        compare(stored("Fixture ID", "Value"), "7")
        tick("Pan Invert")
        compare(stored("Pan Invert", "Value"), "1")
        var values = fixtureValues("Stage Left")
        values["Fixture ID"] = 43
        values["Pan Invert"] = "Off"
        StandInLog.setAnswer("templateTable.values", values)
        table.valueModified("Fixture ID")
        table.valueModified("Pan Invert")
        compare(control("tplSpin_Fixture ID_field").text, "7")
        compare(stored("Fixture ID", "Value"), "7")
        compare(control("tplList_Pan Invert").displayText, "Off")
        compare(stored("Pan Invert", "Value"), "0")
        // opened again, the row reads the fixture afresh
        open(Rows.KIND_CONFIGURE, true)
        compare(control("tplSpin_Fixture ID_field").text, "43")
    }

    // The table's rows move under a window that reads from its fixture: the window
    // goes on reading that fixture's row, and once the row is gone it takes no other
    // fixture's values into the template.
    function test_the_fixture_row_is_followed_as_rows_come_and_go() {
        StandInLog.setAnswer("templateTable.values", fixtureValues("Stage Left"))
        view.openWindow(Rows.KIND_CONFIGURE, 2, "Maker", "Model A", "TempFile.json", true)
        waitForRendering(view)
        tick("Fixture ID")
        var values = fixtureValues("Stage Left")
        var report = function (id) {
            values["Fixture ID"] = id
            StandInLog.setAnswer("templateTable.values", values)
            table.valueModified("Fixture ID")
        }
        var lastRead = function () {
            var reads = StandInLog.of("templateTable.getCurrentValue")
            return reads[reads.length - 1][0]
        }
        table.rowsRemoved(null, 0, 0)
        report(43)
        compare(lastRead(), 1)
        compare(stored("Fixture ID", "Value"), "43")
        table.rowsInserted(null, 0, 1)
        report(44)
        compare(lastRead(), 3)
        compare(stored("Fixture ID", "Value"), "44")
        table.rowsInserted(null, 4, 4)
        report(45)
        compare(lastRead(), 3)
        // the window's own row goes: what the table reports afterwards is no longer its fixture's
        table.rowsRemoved(null, 2, 3)
        report(99)
        compare(control("tplSpin_Fixture ID_field").text, "45")
        compare(stored("Fixture ID", "Value"), "45")
    }

    function test_template_values_without_the_fixture_data() {
        return [
            { tag: "create", kind: Rows.KIND_CREATE, read: true },
            { tag: "configure several fixtures", kind: Rows.KIND_CONFIGURE, read: false }
        ]
    }
    function test_template_values_without_the_fixture(data) {
        StandInLog.setAnswer("templateTable.values", fixtureValues("Stage Left"))
        StandInLog.setAnswer("RDM_TemplateCreateEdit.values", { "Fixture Label": "From Template", "Fixture ID": "7" })
        open(data.kind, data.read)
        compare(view.preadFromFixture, false)
        compare(control("tplText_Fixture Label").text, "From Template")
        compare(control("tplSpin_Fixture ID_field").text, "7")
        compare(StandInLog.count("templateTable.getCurrentValue"), 0)
        compare(control("tplIncrHeader").enabled, true)
    }

    // ------------------------------------------------------------ buttons
    function test_opening_hands_the_names_to_the_editor_data() {
        return [
            { tag: "create", kind: Rows.KIND_CREATE, main: "CREATE", name: "" },
            { tag: "configure", kind: Rows.KIND_CONFIGURE, main: "APPLY", name: "" },
            { tag: "edit", kind: Rows.KIND_EDIT, main: "SAVE", name: "Night" },
            // the three names travel apart: a model's own "_" shifts nothing
            { tag: "model with an underscore", kind: Rows.KIND_EDIT, main: "SAVE", name: "Night", model: "Spot_2" },
            // the file's own extension goes to the editor, the name shows without it
            { tag: "edit of a .JSON file", kind: Rows.KIND_EDIT, main: "SAVE", name: "Night", working: "Night.JSON" }
        ]
    }
    function test_opening_hands_the_names_to_the_editor(data) {
        var model = data.model || "Model A"
        open(data.kind, false, model, data.working)
        compare(view.editor.fixtureManufacturerName, "Maker")
        compare(view.editor.fixtureModelName, model)
        compare(view.editor.isCreateWindow, data.kind === Rows.KIND_CREATE)
        compare(control("tplMainButton").lbl_text, data.main)
        compare(control("tplName").text, data.name)
        if (data.kind === Rows.KIND_EDIT) {
            compare(StandInLog.of("RDM_TemplateCreateEdit.createLocalTemplateFile"),
                    [["Maker", model, data.working || "Night.json"]])
            compare(StandInLog.count("RDM_TemplateCreateEdit.createDefault"), 0)
        } else {
            compare(StandInLog.of("RDM_TemplateCreateEdit.createDefault"), [["Maker", model, "TempFile.json", 0]])
        }
        compare(StandInLog.of("RDM_TemplateCreateEdit.setUserTemplateFileName"), [data.name])
    }

    function test_save_data() {
        return [
            { tag: "created", kind: Rows.KIND_CREATE, results: [0], calls: [false], text: PR.const_TPL_CREATED, closes: true },
            { tag: "updated", kind: Rows.KIND_EDIT, results: [0], calls: [false], text: PR.const_TPL_UPDATED, closes: true },
            { tag: "create failed", kind: Rows.KIND_CREATE, results: [-1], calls: [false], text: PR.const_TPL_CREATE_FAILED,
              closes: false },
            { tag: "update failed", kind: Rows.KIND_EDIT, results: [-1], calls: [false], text: PR.const_TPL_UPDATE_FAILED,
              closes: false },
            { tag: "name taken, overwrite confirmed", kind: Rows.KIND_CREATE, results: [1, 0], calls: [false, true],
              question: true, text: PR.const_TPL_CREATED, closes: true },
            { tag: "name taken, overwrite fails", kind: Rows.KIND_CREATE, results: [1, -1], calls: [false, true],
              question: true, text: PR.const_TPL_CREATE_FAILED, closes: false }
        ]
    }
    function test_save(data) {
        StandInLog.setAnswer("RDM_TemplateCreateEdit.saveResults", data.results)
        open(data.kind)
        typeInto(control("tplName"), "Show 1")
        compare(StandInLog.of("RDM_TemplateCreateEdit.setUserTemplateFileName").slice(-1), ["Show 1"])
        mouseClick(control("tplMainButton"))
        if (data.question) {
            compare(control("tplStatusText").text, "The following file already exists \n\nShow 1\n\n Overwrite ?")
            compare(control("tplMainButton").lbl_text, "OK")
            mouseClick(control("tplMainButton"))
        }
        compare(StandInLog.of("RDM_TemplateCreateEdit.createSettingsTemplate"), data.calls)
        compare(control("tplStatusText").text, data.text)
        compare(control("tplMainButton").lbl_text, "OK")
        mouseClick(control("tplMainButton"))
        compare(navigated, data.closes ? [0] : [])
        compare(view.editor === null, data.closes)
        if (!data.closes)
            compare(control("tplMainButton").lbl_text, data.kind === Rows.KIND_EDIT ? "SAVE" : "CREATE")
    }

    function test_overwrite_question_cancelled_keeps_the_window() {
        StandInLog.setAnswer("RDM_TemplateCreateEdit.saveResults", [1])
        open()
        typeInto(control("tplName"), "Show 1")
        mouseClick(control("tplMainButton"))
        mouseClick(control("tplCancelButton"))
        compare(StandInLog.count("RDM_TemplateCreateEdit.abort"), 0)
        compare(navigated, [])
        compare(control("tplMainButton").lbl_text, "CREATE")
    }

    function test_refused_names_data() {
        return [
            { tag: "empty", name: "" },
            { tag: "blanks", name: "   " },
            { tag: "factory default", name: "Factory Default" },
            { tag: "a folder", name: "a/b" },
            { tag: "a parent", name: ".." },
            // "_" would blur where the model ends in the file name
            { tag: "an underscore", name: "Night_1", text: PR.const_TPL_NAME_UNDERSCORE }
        ]
    }
    function test_refused_names(data) {
        open()
        if (data.name !== "")
            typeInto(control("tplName"), data.name)
        mouseClick(control("tplMainButton"))
        compare(StandInLog.count("RDM_TemplateCreateEdit.createSettingsTemplate"), 0)
        compare(control("tplStatusText").text, data.text || PR.const_TPL_NAME_REFUSED)
    }

    function test_cancel_data() {
        return [
            { tag: "create", kind: Rows.KIND_CREATE, dropsFixtures: 0 },
            { tag: "edit", kind: Rows.KIND_EDIT, dropsFixtures: 0 },
            { tag: "configure", kind: Rows.KIND_CONFIGURE, dropsFixtures: 1 }
        ]
    }
    function test_cancel(data) {
        open(data.kind)
        mouseClick(control("tplCancelButton"))
        compare(StandInLog.count("RDM_TemplateCreateEdit.abort"), 1)
        compare(StandInLog.count("templateTable.clearFixtureUID"), data.dropsFixtures)
        compare(navigated, [0])
        compare(view.editor, null)
    }

    function test_configure_applies_through_the_hub_data() {
        return [
            { tag: "succeeded", succeeded: true, text: "Successfully Applied Settings Template To Model A", closes: true },
            { tag: "failed", succeeded: false, text: "Failed To Apply Settings Template To Model A", closes: false }
        ]
    }
    function test_configure_applies_through_the_hub(data) {
        open(Rows.KIND_CONFIGURE)
        mouseClick(control("tplMainButton"))
        compare(StandInLog.of("RDM_ConfigureObj.applySettingsTemplate"), [["Model A", "TempFile.json"]])
        compare(StandInLog.count("RDM_TemplateCreateEdit.createSettingsTemplate"), 0)
        compare(control("tplMainButton").enabled, false)
        compare(control("tplProgress").visible, true)
        hub.settingsTemplateProgress = 40
        hub.settingsTemplateProgressMsg = "Applying"
        compare(control("tplStatusText").text, "Applying")
        hub.settingsTemplateProgressMsg = data.text
        hub.settingsTemplateProgress = 100
        hub.settingTemplateDone(data.succeeded)
        compare(control("tplStatusText").text, data.text)
        compare(control("tplMainButton").enabled, true)
        mouseClick(control("tplMainButton"))
        compare(navigated, data.closes ? [0] : [])
        compare(StandInLog.count("RDM_TemplateCreateEdit.abort"), data.closes ? 1 : 0)
        compare(StandInLog.count("templateTable.clearFixtureUID"), data.closes ? 1 : 0)
    }

    // A run on a rig of hundreds that all failed ends with a long text: it scrolls in a
    // box of its own, so the template's rows, the name and the buttons stay on the page;
    // a fixture's label in it ("<b>") is shown as it stands.
    function test_a_long_result_stays_in_its_box() {
        open(Rows.KIND_CONFIGURE)
        mouseClick(control("tplMainButton"))
        var lines = ["Failed To Apply Settings Template To Model A"]
        for (var i = 0; i < 300; ++i)
            lines.push("0x7ff44000" + (1000 + i) + ": holds Fixture Label \"<b>Wing</b>\" (asked \"Wing " + i + "\")")
        hub.settingsTemplateProgressMsg = lines.join("\n")
        hub.settingTemplateDone(false)
        waitForRendering(view)
        var status = control("tplStatusText")
        compare(status.text, lines.join("\n"))
        compare(status.textFormat, Text.PlainText)
        var name = control("tplName")
        var sections = find(view, "tplSections")
        verify(name.mapToItem(view, 0, 0).y >= 0, "the name field stays on the page")
        verify(sections.height >= view.height / 2, "the template's rows keep their room")
        var button = find(view, "tplMainButton")
        var bottom = button.mapToItem(view, 0, button.height).y
        verify(bottom <= view.height, "the buttons stay on the page")
    }

    function test_cancel_while_applying_asks_the_hub_to_stop() {
        open(Rows.KIND_CONFIGURE)
        mouseClick(control("tplMainButton"))
        mouseClick(control("tplCancelButton"))
        compare(StandInLog.count("RDM_ConfigureObj.abortSettingsTemplate"), 1)
        compare(navigated, [])
    }

    // The user leaves the page while the run writes and comes back: the run went on,
    // and its outcome is shown when it came while the page was away. Only the run's
    // hand-over to auto increment, which hides the window, leaves it idle.
    function test_a_run_outlives_leaving_the_page_data() {
        return [
            { tag: "succeeded while away", succeeded: true, handOver: false,
              text: "Successfully Applied Settings Template To Model A" },
            { tag: "failed while away", succeeded: false, handOver: false,
              text: "Failed To Apply Settings Template To Model A\n1 fixture(s) gave no answer" },
            { tag: "handed over to auto increment", succeeded: true, handOver: true, text: "" }
        ]
    }
    function test_a_run_outlives_leaving_the_page(data) {
        var pageItem = createTemporaryObject(pageComponent, host.contentItem)
        view.parent = pageItem
        open(Rows.KIND_CONFIGURE)
        mouseClick(control("tplMainButton"))
        compare(control("tplProgress").visible, true)
        if (data.handOver)
            hub.openAICPage()
        pageItem.visible = false
        verify(!view.visible)
        if (!data.handOver) {
            hub.settingsTemplateProgressMsg = data.text
            hub.settingTemplateDone(data.succeeded)
        }
        pageItem.visible = true
        waitForRendering(view)
        compare(control("tplStatusText").text, data.text)
        compare(control("tplProgress").visible, false)
        compare(control("tplMainButton").enabled, true)
    }

    function test_a_refused_run_is_reported() {
        StandInLog.setAnswer("RDM_ConfigureObj.applySettingsTemplate", false)
        open(Rows.KIND_CONFIGURE)
        mouseClick(control("tplMainButton"))
        compare(control("tplStatusText").text, "Failed To Apply Settings Template To Model A")
        compare(control("tplMainButton").lbl_text, "OK")
    }

    // ------------------------------------------------------------ changes not kept
    // A change the working copy did not take is said in the window, and the row shows
    // again what the copy holds: nothing reads as kept that a save would not hold.
    function test_a_change_not_kept_is_shown_data() {
        return [
            { tag: "tick, edit", kind: Rows.KIND_EDIT, act: "tick", name: "Night" },
            { tag: "tick, create", kind: Rows.KIND_CREATE, act: "tick", name: "Model A" },
            { tag: "list choice", kind: Rows.KIND_EDIT, act: "choose", name: "Night" }
        ]
    }
    function test_a_change_not_kept_is_shown(data) {
        open(data.kind)
        if (data.act === "choose") {
            tick("Cooling Mode")
            compare(stored("Cooling Mode", "Apply"), true)
        }
        StandInLog.setAnswer("RDM_TemplateCreateEdit.updateResult", false)
        if (data.act === "tick") {
            tick("Cooling Mode")
            compare(row("Cooling Mode").applied, false)
            compare(control("tplApply_Cooling Mode").checked, false)
        } else {
            choose("Cooling Mode", 4)
            compare(row("Cooling Mode").shown, 0)
        }
        compare(stored("Cooling Mode", "Apply"), data.act === "choose")
        compare(stored("Cooling Mode", "Value"), "0")
        compare(control("tplStatusText").text, PR.const_TPL_EDIT_NOT_SAVED + data.name)
        compare(control("tplMainButton").lbl_text, "OK")
        // acknowledged, the window stays open on the template as it is
        mouseClick(control("tplMainButton"))
        compare(navigated, [])
        compare(control("tplMainButton").lbl_text, data.kind === Rows.KIND_EDIT ? "SAVE" : "CREATE")
    }

    // A template that cannot be opened (a damaged stored file, a working copy the disk
    // would not take) is named in the message: the user knows which file to mend.
    function test_a_template_not_opened_is_named_data() {
        return [
            { tag: "new template", kind: Rows.KIND_CREATE, answer: "RDM_TemplateCreateEdit.defaultResult",
              name: "Model A" },
            { tag: "stored template", kind: Rows.KIND_EDIT, answer: "RDM_TemplateCreateEdit.copyResult",
              name: "Night" },
        ]
    }
    function test_a_template_not_opened_is_named(data) {
        StandInLog.setAnswer(data.answer, false)
        open(data.kind)
        compare(control("tplStatusText").text, PR.const_TPL_OPEN_FAILED + ": " + data.name)
        compare(control("tplMainButton").lbl_text, "OK")
    }
}
