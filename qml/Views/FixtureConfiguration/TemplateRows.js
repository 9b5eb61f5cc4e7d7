.pragma library
.import "../../../other/QuarvoConst.js" as PR
.import "TemplateSteps.js" as Steps
// The template window's rows as one table, and the plain rules the window follows:
// which sections are supported and active, the start address's three-state box, and
// how a template's text or a fixture's current value becomes what a control shows
// (and back into the text the template stores).

// How the window was opened.
var KIND_CREATE = "create"
var KIND_EDIT = "edit"
var KIND_CONFIGURE = "configure"

// The sections in tab order: the template's group of each, and the text the editor's
// tab list takes for it.
var SECTION_GROUPS = ["Patch", "UCM", "Light", "Control", "Display", "Power", "Outdoor", "Pan/Tilt Limits", "Service"]
var SECTION_TAB_KEYS = ["Patch", "UCM", "Light", "Control", "Display", "Power", "Outdoor", "Pan", "Service"]
var PATCH = 0
var SEQUENTIAL = 2  // "IP Address Mode" entry that lets the address rows be edited

// The start address's box.
var UNCHECKED = 0
var INCREMENT = 1
var OVERFLOW = 2
var MAX_UNIVERSE_FOOTPRINT = 512

// Raw Manual TINT bytes of the list's entries, in entry order.
var TINT_CODES = [0, 1, 14, 26, 39, 52, 64, 77, 90, 103, 115, 128, 141, 153, 166, 179, 192, 204, 217, 230, 242, 255]

function kelvinEntries() {
    var out = [PR.const_RDM_DMX_CONTROLLED]
    for (var k = 1000; k <= 12850; k += 50)
        out.push(k + "K")
    return out
}
function tintEntries() {
    var out = [PR.const_RDM_DMX_CONTROLLED]
    for (var i = 0; i <= 20; ++i)
        out.push(((i - 10) * 5 / 1000).toFixed(3))
    return out
}

// One row: its section, the template's parameter key and its control:
//   kind "text" (max characters), "spin" (min, max), "list" (entries, or `from` one of
//   the window's lists "dmxModes", "dimmerModes", "selfTests"), "showId", "contrast"
//   (min, max: the values the apply takes, wider than its steps), "ip" (address and
//   mask rows), "check" (the tick box alone);
//   incr: "check" or "address" for the Patch section's auto-increment boxes;
//   fixture: how the fixture's current value maps onto the control (default: as is).
function r(section, key, param) {
    param.section = section
    param.key = key
    param.label = PR.const_TPL_LABELS[key]
    return param
}
function list(entries) { return { kind: "list", entries: entries } }
function offOn() { var s = list(PR.const_RDM_OFF_ON); s.fixture = "onOff"; return s }
function spin(min, max) { return { kind: "spin", min: min, max: max } }

var rows = [
    r(0, "Fixture Label", { kind: "text", max: 32, incr: "check" }),
    r(0, "Fixture ID", { kind: "spin", min: 0, max: 65535, incr: "check" }),
    r(0, "DMX Mode", { kind: "list", from: "dmxModes", fixture: "mode" }),
    r(0, "DMX Start Address", { kind: "spin", min: 1, max: 512, incr: "address" }),
    r(0, "DMX Universe", spin(1, 32768)),
    r(0, "Compact Mode", list(PR.const_RDM_DISABLED_ENABLED)),
    r(0, "Pan Invert", offOn()),
    r(0, "Tilt Invert", offOn()),
    r(0, "Pan/Tilt Swap", offOn()),
    r(0, "Pixel Flip Mode", list(PR.const_RDM_PIXEL_FLIP)),
    r(0, "IP Address Mode", list(PR.const_TPL_IP_MODES)),
    r(0, "IP Address", { kind: "ip", incr: "check" }),
    r(1, "UCM SHOW ID", { kind: "showId" }),
    r(1, "UCM SHOW KEY", spin(0, 500)),
    r(1, "UCM RF OUTPUT POWER", list(PR.const_RDM_OUTPUT_POWER)),
    r(1, "UCM ANTENNA TYPE", list(PR.const_RDM_ANTENNA)),
    r(2, "Dimmer Curve", { kind: "list", from: "dimmerModes", fixture: "curve" }),
    r(2, "Color Mode", list(PR.const_RDM_COLOR_MODE)),
    r(2, "Output Mode", list(PR.const_RDM_OUTPUT_MODE)),
    r(2, "Manual CTC", { kind: "list", entries: kelvinEntries(), fixture: "kelvin" }),
    r(2, "Manual TINT", { kind: "list", entries: tintEntries(), fixture: "tint" }),
    r(2, "Keylight Calibration", list(PR.const_RDM_KEYLIGHT)),
    r(2, "Gobo Ct", list(PR.const_RDM_OFF_ON)),
    r(2, "End Compensation", list(PR.const_RDM_DIFFUSERS)),
    r(2, "Video Tracking", list(PR.const_RDM_DISABLED_ENABLED)),
    r(2, "Strobe Behavior", list(PR.const_RDM_STROBE)),
    r(2, "Tungsten Emulator", list(PR.const_RDM_OFF_ON)),
    r(3, "FollowSpot Mode", list(PR.const_RDM_DISABLED_ENABLED)),
    r(3, "Pan/Tilt Speed", list(PR.const_RDM_PAN_TILT_SPEED)),
    r(3, "Effects Speed", list(PR.const_RDM_EFFECTS_SPEED)),
    r(3, "Effects Shortcuts", list(PR.const_RDM_OFF_ON)),
    r(3, "Focus Tracking", list(PR.const_RDM_FOCUS_TRACKING)),
    r(3, "Framing Mode", list(PR.const_RDM_FRAMING)),
    r(3, "Hyper Zoom", list(PR.const_RDM_OFF_ON)),
    r(3, "Cooling Mode", list(PR.const_RDM_COOLING)),
    r(3, "Studio Mode", list(PR.const_RDM_STUDIO)),
    r(3, "Extra Blackout", list(PR.const_RDM_OFF_ON)),
    r(4, "Display", list(PR.const_RDM_DISPLAY_AUTO_OFF)),
    r(4, "Display Show Errors", list(PR.const_RDM_SHOW_ERRORS)),
    r(4, "Display Rotation", list(PR.const_RDM_DISPLAY_ROTATION)),
    r(4, "Display Level", spin(10, 100)),
    r(4, "Display Contrast", { kind: "contrast", min: 1, max: 100 }),
    r(5, "Power Limit", list(PR.const_RDM_POWER_LIMIT)),
    r(5, "Hibernation", list(PR.const_RDM_OFF_ON)),
    r(5, "DMX Lost Mode", list(PR.const_RDM_DMX_LOST)),
    r(5, "Stand-Alone Mode", list(PR.const_RDM_STAND_ALONE)),
    r(5, "Reset Via DMX", list(PR.const_RDM_OFF_ON)),
    r(5, "Lamp Off via DMX", list(PR.const_RDM_OFF_ON)),
    r(5, "Lamp On Mode", list(PR.const_RDM_LAMP_ON_MODE)),
    r(5, "Lamp State", list(PR.const_RDM_LAMP_STATE)),
    r(5, "Power State", list(PR.const_RDM_POWER_STATE)),
    r(5, "DC Output-1", list(PR.const_RDM_DISABLED_ENABLED)),
    r(5, "DC Output-2", list(PR.const_RDM_DISABLED_ENABLED)),
    r(5, "DC Output-3", list(PR.const_RDM_DISABLED_ENABLED)),
    r(5, "DC Output-4", list(PR.const_RDM_DISABLED_ENABLED)),
    r(6, "Auto Empty Water", list(PR.const_RDM_OFF_ON)),
    r(6, "Outdoor Action", list(PR.const_TPL_OUTDOOR_ACTION)),
    r(7, "Reset Pan/Tilt Limits", { kind: "check" }),
    r(7, "Enable Pan/Tilt Limits", list(PR.const_RDM_NO_YES)),
    r(7, "Pan Limit Min", spin(-32767, 32768)),
    r(7, "Pan Limit Max", spin(-32767, 32768)),
    r(7, "Tilt Limit Min", spin(-32767, 32768)),
    r(7, "Tilt Limit Max", spin(-32767, 32768)),
    r(8, "Device Hours", spin(0, 2147483647)),
    r(8, "Power Cycles", spin(0, 2147483647)),
    r(8, "Lamp Hours", spin(0, 2147483647)),
    r(8, "Lamp Strikes", spin(0, 100000)),
    r(8, "Fan Clean", list(PR.const_RDM_OFF_ON)),
    r(8, "Self Test", { kind: "list", from: "selfTests" }),
    r(8, "Fixture Length", spin(1, 104))
]

function rowsOf(section) {
    return rows.filter(function (row) { return row.section === section })
}
function rowOf(key) {
    for (var i = 0; i < rows.length; ++i)
        if (rows[i].key === key)
            return rows[i]
    return null
}
function groupOf(row) { return SECTION_GROUPS[row.section] }

// ------------------------------------------------------------ sections
// From each row's {section, supported, applied}: per section, supported while any of
// its rows is, active while any of its supported rows is ticked.
function sectionFlags(states) {
    var supported = [], active = []
    for (var s = 0; s < SECTION_GROUPS.length; ++s) {
        supported.push(false)
        active.push(false)
    }
    for (var i = 0; i < states.length; ++i) {
        var st = states[i]
        if (!st.supported)
            continue
        supported[st.section] = true
        if (st.applied)
            active[st.section] = true
    }
    return { supported: supported, active: active }
}

// ------------------------------------------------------------ start address box
// ctx: { modeTicked, addressTicked, universeTicked, footprint } (footprint of the chosen
// DMX mode; a footprint the row does not know counts as fitting one universe).
function footprintOf(maxList, modeIndex) {
    var n = parseInt(maxList && modeIndex >= 0 ? maxList[modeIndex] : "", 10)
    return isNaN(n) ? 0 : n
}
function addressBoxEnabled(ctx) { return ctx.modeTicked === true && ctx.addressTicked === true }
function incrementPossible(ctx) { return ctx.footprint <= MAX_UNIVERSE_FOOTPRINT }
function overflowPossible(ctx) {
    return (ctx.modeTicked === true && ctx.universeTicked === true) || ctx.footprint > MAX_UNIVERSE_FOOTPRINT
}
// The state after one click.
function addressBoxNext(state, ctx) {
    if (state === UNCHECKED) {
        if (incrementPossible(ctx))
            return INCREMENT
        return overflowPossible(ctx) ? OVERFLOW : UNCHECKED
    }
    if (state === INCREMENT && overflowPossible(ctx))
        return OVERFLOW
    return UNCHECKED
}
// What a state writes, and the state two stored flags stand for.
function addressBoxFlags(state) {
    return { autoIncrement: state !== UNCHECKED, overflow: state === OVERFLOW }
}
function addressBoxOf(autoIncrement, overflow) {
    if (autoIncrement !== true)
        return UNCHECKED
    return overflow === true ? OVERFLOW : INCREMENT
}

// ------------------------------------------------------------ values
function clampSpin(row, n) { return Math.max(row.min, Math.min(row.max, n)) }

// What the control shows for the template's "Value" text: a list index, a number, a
// text, or for "ip" { octets, mask }.
function shownFromTemplate(row, text) {
    var t = String(text === undefined || text === null ? "" : text)
    if (row.kind === "text")
        return t
    if (row.kind === "ip")
        return ipFieldsOfValue(t)
    if (row.kind === "check")
        return t === "true" || t === "1"
    var n = parseInt(t, 10)
    if (isNaN(n))
        n = 0
    if (row.kind === "spin")
        return clampSpin(row, n)
    return n
}

// The template's "Value" text for what the control shows.
function valueText(row, shown) {
    if (row.kind === "text")
        return String(shown)
    if (row.kind === "ip")
        return Steps.ipValue(shown.octets, shown.mask)
    if (row.kind === "spin")
        return String(clampSpin(row, shown))
    return String(shown)
}

// "a.b.c.d.prefix" → { octets, mask }; a text of another form shows 0.0.0.0 / 0.0.0.0.
function ipFieldsOfValue(text) {
    var parts = String(text).split(".")
    if (parts.length !== 5)
        return { octets: ["0", "0", "0", "0"], mask: Steps.maskOf(0) }
    var octets = []
    for (var i = 0; i < 4; ++i) {
        var o = Steps.addressOctet(parts[i])
        octets.push(o === "" ? "0" : o)
    }
    var prefix = parseInt(parts[4], 10)
    return { octets: octets, mask: Steps.maskOf(isNaN(prefix) ? 0 : prefix) }
}

// What the control shows for the fixture's current value (getCurrentValue); null
// when the value does not map onto the control: a list's value it has no entry for, a
// number outside a ranged row's range (a spin box, the contrast; never the nearest end,
// which the fixture does not hold), an address whose mask is no prefix.
// ctx: { dmxModes, curveFromOne } (curves counted from 1 on the standard parameter).
function shownFromFixture(row, value, ctx) {
    if (value === undefined || value === null)
        return null
    switch (row.fixture) {
    case "onOff":
        return value === "On" ? 1 : value === "Off" ? 0 : null
    case "mode": {
        var m = ctx.dmxModes ? ctx.dmxModes.indexOf(String(value)) : -1
        return m < 0 ? null : m
    }
    case "kelvin": {
        var k = Number(value)
        if (k === 0)
            return 0
        if (k < 1000 || k > 12850 || (k - 1000) % 50 !== 0)
            return null
        return (k - 1000) / 50 + 1
    }
    case "tint": {
        var t = TINT_CODES.indexOf(Number(value))
        return t < 0 ? null : t
    }
    case "curve": {
        // a text is a curve number the list has no entry for
        if (typeof value === "string")
            return null
        var c = Number(value) - (ctx.curveFromOne ? 1 : 0)
        return c < 0 ? null : c
    }
    default:
        break
    }
    if (row.kind === "text")
        return String(value)
    // a list's value is a number; a text is one the list has no entry for
    if (row.kind === "list" && typeof value === "string")
        return null
    if (row.kind === "ip") {
        var fields = Steps.fromFixtureText(value)
        return fields === null ? null : fields
    }
    var n = Number(value)
    if (isNaN(n))
        return null
    if (row.min !== undefined && (n < row.min || n > row.max))
        return null
    return n
}

// The fixture's value as the RDM table shows it, for a value that does not map onto
// the row's control (an address as its eight numbers).
function fixtureText(row, value) {
    return row.fixture === "kelvin" ? String(value) + "K" : String(value)
}
