import QtQuick
import QtTest
import "../../qml/Views/FixtureConfiguration/TemplateRows.js" as Rows

// The template window's rules as plain functions: the rows table, the sections'
// flags, the start address's three-state box, and the values shown from a template's
// text or a fixture's current value.
TestCase {
    name: "TemplateRows"

    function test_rowsTable() {
        var keys = {}
        for (var i = 0; i < Rows.rows.length; ++i) {
            var row = Rows.rows[i]
            verify(row.label !== undefined && row.label !== "", row.key + " has a label")
            verify(row.section >= 0 && row.section < 9, row.key)
            verify(!(row.key in keys), row.key + " once")
            keys[row.key] = true
        }
        for (var s = 0; s < 9; ++s)
            verify(Rows.rowsOf(s).length > 0, "section " + s)
        compare(Rows.rowOf("Gobo Ct").label, "Gobo CT Correction :")
        compare(Rows.groupOf(Rows.rowOf("Pan Limit Min")), "Pan/Tilt Limits")
        compare(Rows.groupOf(Rows.rowOf("Manual CTC")), "Light")
    }

    function test_listEntries() {
        var kelvins = Rows.rowOf("Manual CTC").entries
        compare(kelvins.length, 239)
        compare(kelvins[0], "DMX Controlled")
        compare(kelvins[1], "1000K")
        compare(kelvins[238], "12850K")
        var tints = Rows.rowOf("Manual TINT").entries
        compare(tints.length, 22)
        compare(tints[1], "-0.050")
        compare(tints[11], "0.000")
        compare(tints[21], "0.050")
        compare(Rows.rowOf("Cooling Mode").entries.length, 9)
    }

    function test_sections_data() {
        // [section, supported, applied] per row
        return [
            { tag: "nothing supported", rows: [[1, false, false]], hasUcm: false, activePower: false },
            { tag: "supported, none ticked", rows: [[1, true, false], [5, true, false]], hasUcm: true, activePower: false },
            { tag: "one Power row ticked", rows: [[5, true, true], [5, true, false]], hasUcm: false, activePower: true },
            { tag: "a ticked unsupported row does not count", rows: [[5, false, true], [5, true, false]],
              hasUcm: false, activePower: false }
        ]
    }
    function test_sections(data) {
        var states = data.rows.map(function (r) { return { section: r[0], supported: r[1], applied: r[2] } })
        var flags = Rows.sectionFlags(states)
        compare(flags.supported.length, 9)
        compare(flags.supported[1], data.hasUcm)
        compare(flags.active[5], data.activePower === true)
        compare(flags.active[1], false)
    }

    // ctx letters: m mode ticked, a address ticked, u universe ticked; fp the footprint
    function ctx(flags, footprint) {
        return { modeTicked: flags.indexOf("m") >= 0, addressTicked: flags.indexOf("a") >= 0,
                 universeTicked: flags.indexOf("u") >= 0, footprint: footprint }
    }
    function test_addressBoxTransitions_data() {
        var U = Rows.UNCHECKED, I = Rows.INCREMENT, O = Rows.OVERFLOW
        return [
            { tag: "unchecked -> increment", state: U, flags: "ma", fp: 24, next: I },
            { tag: "increment -> unchecked without overflow", state: I, flags: "ma", fp: 24, next: U },
            { tag: "increment -> overflow with the universe ticked", state: I, flags: "mau", fp: 24, next: O },
            { tag: "overflow -> unchecked", state: O, flags: "mau", fp: 24, next: U },
            { tag: "over 512: unchecked -> overflow at once", state: U, flags: "ma", fp: 600, next: O },
            { tag: "over 512: overflow -> unchecked", state: O, flags: "ma", fp: 600, next: U },
            { tag: "exactly 512 increments", state: U, flags: "ma", fp: 512, next: I },
            { tag: "universe alone without the mode", state: I, flags: "au", fp: 24, next: U },
            { tag: "unknown footprint counts as one universe", state: U, flags: "ma", fp: 0, next: I }
        ]
    }
    function test_addressBoxTransitions(data) {
        compare(Rows.addressBoxNext(data.state, ctx(data.flags, data.fp)), data.next)
    }

    function test_addressBoxEnabled_data() {
        return [
            { tag: "both ticked", flags: "ma", enabled: true },
            { tag: "mode only", flags: "mu", enabled: false },
            { tag: "address only", flags: "au", enabled: false },
            { tag: "neither", flags: "", enabled: false }
        ]
    }
    function test_addressBoxEnabled(data) {
        compare(Rows.addressBoxEnabled(ctx(data.flags, 24)), data.enabled)
    }

    function test_addressBoxFlags() {
        compare(Rows.addressBoxFlags(Rows.UNCHECKED), { autoIncrement: false, overflow: false })
        compare(Rows.addressBoxFlags(Rows.INCREMENT), { autoIncrement: true, overflow: false })
        compare(Rows.addressBoxFlags(Rows.OVERFLOW), { autoIncrement: true, overflow: true })
        compare(Rows.addressBoxOf(false, true), Rows.UNCHECKED)
        compare(Rows.addressBoxOf(true, false), Rows.INCREMENT)
        compare(Rows.addressBoxOf(true, true), Rows.OVERFLOW)
        compare(Rows.addressBoxOf("N/A", "N/A"), Rows.UNCHECKED)
        compare(Rows.footprintOf(["16", "600"], 1), 600)
        compare(Rows.footprintOf(["16"], 3), 0)
        compare(Rows.footprintOf([], -1), 0)
    }

    function test_fromTemplate_data() {
        return [
            { tag: "list index", key: "Power Limit", text: "2", shown: 2 },
            { tag: "spin above its maximum", key: "DMX Start Address", text: "600", shown: 512 },
            { tag: "spin below its minimum", key: "Pan Limit Min", text: "-40000", shown: -32767 },
            { tag: "no number", key: "Fixture ID", text: "N/A", shown: 0 },
            { tag: "label", key: "Fixture Label", text: "Stage Left", shown: "Stage Left" },
            { tag: "show ID", key: "UCM SHOW ID", text: "9101", shown: 9101 }
        ]
    }
    function test_fromTemplate(data) {
        compare(Rows.shownFromTemplate(Rows.rowOf(data.key), data.text), data.shown)
    }

    function test_addressValue() {
        var row = Rows.rowOf("IP Address")
        var shown = Rows.shownFromTemplate(row, "2.128.10.254.32")
        compare(shown.octets, ["2", "128", "10", "254"])
        compare(shown.mask, "255.255.255.255")
        compare(Rows.valueText(row, shown), "2.128.10.254.32")
        compare(Rows.valueText(row, { octets: ["10", "0", "0", "7"], mask: "255.255.0.0" }), "10.0.0.7.16")
        compare(Rows.shownFromTemplate(row, "0").mask, "0.0.0.0")
        compare(Rows.valueText(Rows.rowOf("Fixture ID"), 70000), "65535")
    }

    function test_fromFixture_data() {
        var modes = ["1: Basic 16ch", "2: Extended 24ch"]
        return [
            { tag: "on", key: "Pan Invert", value: "On", shown: 1 },
            { tag: "off", key: "Tilt Invert", value: "Off", shown: 0 },
            { tag: "mode text", key: "DMX Mode", value: "2: Extended 24ch", modes: modes, shown: 1 },
            { tag: "mode not offered", key: "DMX Mode", value: "3: Other 8ch", modes: modes, shown: null },
            { tag: "kelvin: DMX controlled", key: "Manual CTC", value: 0, shown: 0 },
            { tag: "kelvin: first", key: "Manual CTC", value: 1000, shown: 1 },
            { tag: "kelvin: last", key: "Manual CTC", value: 12850, shown: 238 },
            { tag: "kelvin: between steps", key: "Manual CTC", value: 1025, shown: null },
            { tag: "tint code", key: "Manual TINT", value: 128, shown: 11 },
            { tag: "tint full", key: "Manual TINT", value: 255, shown: 21 },
            { tag: "tint unknown", key: "Manual TINT", value: 2, shown: null },
            { tag: "curve counted from 1", key: "Dimmer Curve", value: 3, fromOne: true, shown: 2 },
            { tag: "curve counted from 0", key: "Dimmer Curve", value: 3, fromOne: false, shown: 3 },
            // a text is a curve number the list has no entry for
            { tag: "curve without an entry", key: "Dimmer Curve", value: "Curve 4", fromOne: true, shown: null },
            { tag: "built-in curve without an entry", key: "Dimmer Curve", value: "4", fromOne: false, shown: null },
            { tag: "plain list", key: "Cooling Mode", value: 4, shown: 4 },
            // a number outside the range is not the nearest end, which the fixture does not hold
            { tag: "spin above its range", key: "Fixture ID", value: 70000, shown: null },
            { tag: "spin below its range", key: "DMX Start Address", value: 0, shown: null },
            { tag: "spin at its ends", key: "Fixture Length", value: 104, shown: 104 },
            { tag: "contrast 0", key: "Display Contrast", value: 0, shown: null },
            { tag: "contrast above 100", key: "Display Contrast", value: 101, shown: null },
            { tag: "contrast at its lower end", key: "Display Contrast", value: 1, shown: 1 },
            { tag: "contrast at its upper end", key: "Display Contrast", value: 100, shown: 100 },
            { tag: "label", key: "Fixture Label", value: "Stage Left", shown: "Stage Left" },
            { tag: "no value", key: "Fixture ID", value: undefined, shown: null }
        ]
    }
    function test_fromFixture(data) {
        var shown = Rows.shownFromFixture(Rows.rowOf(data.key), data.value,
                                          { dmxModes: data.modes || [], curveFromOne: data.fromOne === true })
        compare(shown, data.shown)
    }

    function test_addressFromFixture() {
        var row = Rows.rowOf("IP Address")
        var shown = Rows.shownFromFixture(row, "2.1.0.5.255.0.0.0", {})
        compare(shown.octets, ["2", "1", "0", "5"])
        compare(shown.mask, "255.0.0.0")
        compare(Rows.valueText(row, shown), "2.1.0.5.8")
        compare(Rows.shownFromFixture(row, "2.1.0.5", {}), null)
        compare(Rows.shownFromFixture(row, "2.1.0.5.255.0.255.0", {}), null)
    }
}
