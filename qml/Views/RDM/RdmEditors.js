.pragma library
.import "../../../other/QuarvoConst.js" as PR
// The editor of each editable column of the RDM table (source column numbers):
// its kind, its bounds and, for a list, its entries. Columns not listed have no
// editor.
//   "text":     free text of at most `max` characters; the edit sends the text
//   "number":   a whole number; the typed text loses one comma and is brought into
//               [min, max] (the ends may be given the other way round); sends the text
//   "list":     one entry of `entries` (or of the cell role `role`); sends its index
//   "textList": one entry of `entries`; sends the entry's text
//   "steps":    a box stepping through `entries` (typed entries must be among them
//               unless `readOnly`); sends the entry's text
//   "ip":       four octet fields; "mask": the prefix length as a dotted mask
// for the cells (evaluated once here, not once per cell)
var NOT_AVAILABLE = PR.const_RDM_NOT_AVAILABLE
var FONT_FAMILY = PR.const_FONT_FAMILY
var FONT_SIZE = Number(PR.const_FONT_SIZE_12)

var MODE_ID = 5
var DIMMER_CURVE_ID = 26
var IP_ADDRESS_ID = 14
var SUBNET_MASK_ID = 15
var DMX_UCM_SHOW_ID_ID = 17
var DISPLAY_CONTRAST_ID = 54
var ENABLE_PAN_TILT_LIMITS_ID = 72
var LATEST_FIRMWARE_ID = 86
var STATUS_ID = 89

function runs(pairs) {
    var out = []
    for (var i = 0; i < pairs.length; i += 2)
        for (var v = pairs[i]; v <= pairs[i + 1]; ++v)
            out.push(String(v))
    return out
}
function kelvins() {
    var out = [PR.const_RDM_DMX_CONTROLLED]
    for (var k = 1000; k <= 12850; k += 50)
        out.push(k + "K")
    return out
}
// The show IDs a fixture accepts, ascending.
var SHOW_IDS = runs([101, 166, 201, 204, 9100, 9115, 9120, 9125, 9130, 9135, 9150, 9159, 9200, 9215,
                     9230, 9235, 9250, 9259, 9300, 9305, 9310, 9313, 9330, 9333, 9350, 9355,
                     24100, 24159, 24200, 24219, 24230, 24244, 24250, 24259, 24300, 24319,
                     24330, 24341, 24350, 24359])
// The display contrast percentages the fixture's 20 to 50 steps stand for.
var CONTRASTS = ["3", "6", "9", "12", "16", "19", "22", "25", "29", "32", "35", "38", "41", "45", "48", "51",
                 "54", "58", "61", "64", "67", "70", "74", "77", "80", "83", "87", "90", "93", "96", "100"]
// Mask octets in prefix order: the position of an octet is its count of set bits.
var MASK_OCTETS = ["0", "128", "192", "224", "240", "248", "252", "254", "255"]

function choice(entries) { return { kind: "list", entries: entries } }
function number(min, max) { return { kind: "number", min: min, max: max } }

var table = {
    3:  { kind: "text", max: 32 },                               // LABEL_ID
    4:  number(0, 65535),                                        // FIXTURE_ID_ID
    5:  { kind: "list", role: "deviceModeTypeList" },            // MODE_ID
    6:  number(1, 32768),                                        // UNIVERSE_ID
    7:  number(1, 512),                                          // ADDRESS_ID
    9:  choice(PR.const_RDM_DISABLED_ENABLED),                   // COMPACT_MODE_VOSK_ID
    10: choice(PR.const_RDM_OFF_ON),                             // PAN_INVERT_ID
    11: choice(PR.const_RDM_OFF_ON),                             // TILT_INVERT_ID
    12: choice(PR.const_RDM_OFF_ON),                             // PAN_TILT_SWAP_ID
    13: choice(PR.const_RDM_PIXEL_FLIP),                         // PIXEL_FLIP_MODE_ID
    14: { kind: "ip" },                                          // IP_ADDRESS_ID
    15: { kind: "mask" },                                        // SUBNET_MASK_ID
    17: { kind: "steps", entries: SHOW_IDS, readOnly: false },   // DMX_UCM_SHOW_ID_ID
    18: number(0, 500),                                          // DMX_UCM_SHOW_KEY_ID
    19: choice(PR.const_RDM_OUTPUT_POWER),                       // DMX_UCM_RF_OUTPUT_POWER_ID
    20: choice(PR.const_RDM_ANTENNA),                            // DMX_UCM_ANTENNA_TYPE_ID
    21: choice(PR.const_RDM_LINK_STATE),                         // DMX_UCM_CONNECTION_STATE_ID
    26: { kind: "list", role: "dimmerTypeList" },                // DIMMER_CURVE_ID
    27: choice(PR.const_RDM_COLOR_MODE),                         // COLOR_MODE_ID
    28: choice(PR.const_RDM_OUTPUT_MODE),                        // COLOR_OUTPUT_MODE_ID
    29: { kind: "textList", entries: kelvins() },                // MANUAL_CTC_ID
    30: { kind: "textList", entries: [PR.const_RDM_DMX_CONTROLLED].concat(PR.const_RDM_TINTS) }, // MANUAL_TINT_ID
    31: choice(PR.const_RDM_KEYLIGHT),                           // KEYLIGHT_CALIBRATION_ID
    32: choice(PR.const_RDM_OFF_ON),                             // GOBO_CT_CORRECTION_ID
    33: choice(PR.const_RDM_DIFFUSERS),                          // END_COMPENSATION_ID
    34: choice(PR.const_RDM_DISABLED_ENABLED),                   // VIDEO_TRACKING_ID
    35: choice(PR.const_RDM_STROBE),                             // STROBE_BEHAVIOR_ID
    36: choice(PR.const_RDM_OFF_ON),                             // TUNGSTEN_MODE_ID
    38: choice(PR.const_RDM_DISABLED_ENABLED),                   // FOLLOW_SPOT_MODE_ID
    39: choice(PR.const_RDM_PAN_TILT_SPEED),                     // PAN_TILT_SPEED_ID
    40: choice(PR.const_RDM_EFFECTS_SPEED),                      // EFFECTS_SPEED_ID
    41: choice(PR.const_RDM_OFF_ON),                             // EFFECTS_SHORTCUTS_ID
    42: choice(PR.const_RDM_FOCUS_TRACKING),                     // FOCUS_TRACKING_ID
    43: choice(PR.const_RDM_FRAMING),                            // FRAMING_MODE_ID
    44: choice(PR.const_RDM_OFF_ON),                             // HYPER_ZOOM_ID
    45: choice(PR.const_RDM_COOLING),                            // COOLING_MODE_ID
    46: choice(PR.const_RDM_STUDIO),                             // STUDIO_MODE_ID
    47: choice(PR.const_RDM_BEAM_SHAPER),                        // BEAM_SHAPER_ID
    48: choice(PR.const_RDM_OFF_ON),                             // EXTRA_BLACKOUT_ID
    50: choice(PR.const_RDM_DISPLAY_AUTO_OFF),                   // DISPLAY_AUTO_OFF_ID
    51: choice(PR.const_RDM_SHOW_ERRORS),                        // DISPLAY_SHOW_ERRORS_ID
    52: choice(PR.const_RDM_DISPLAY_ROTATION),                   // DISPLAY_INVERT_ID
    53: number(10, 100),                                         // DISPLAY_LEVEL_ID
    54: { kind: "steps", entries: CONTRASTS, readOnly: true },   // DISPLAY_CONTRAST_ID
    56: choice(PR.const_RDM_POWER_LIMIT),                        // Power_Limit_ID
    57: choice(PR.const_RDM_OFF_ON),                             // HIBERNATION_ID
    58: choice(PR.const_RDM_DMX_LOST),                           // DMX_Lost_Mode_ID
    59: choice(PR.const_RDM_STAND_ALONE),                        // STANDALONE_MODE_ID
    60: choice(PR.const_RDM_OFF_ON),                             // RESET_VIA_DMX_ID
    61: choice(PR.const_RDM_OFF_ON),                             // LAMP_OFF_VIA_DMX_ID
    62: choice(PR.const_RDM_LAMP_ON_MODE),                       // LAMP_ON_MODE_ID
    63: choice(PR.const_RDM_LAMP_STATE),                         // LAMP_STATE_ID
    64: choice(PR.const_RDM_POWER_STATE),                        // POWER_STATE_ID
    65: choice(PR.const_RDM_DISABLED_ENABLED),                   // DC_OUTPUT_1_ID
    66: choice(PR.const_RDM_DISABLED_ENABLED),                   // DC_OUTPUT_2_ID
    67: choice(PR.const_RDM_DISABLED_ENABLED),                   // DC_OUTPUT_3_ID
    68: choice(PR.const_RDM_DISABLED_ENABLED),                   // DC_OUTPUT_4_ID
    70: choice(PR.const_RDM_OFF_ON),                             // AUTO_EMPTY_WATER_ID
    72: choice(PR.const_RDM_NO_YES),                             // ENABLE_PAN_TILT_LIMITS_ID
    73: number(-32767, 32768),                                   // PAN_LIMIT_MIN_ID
    74: number(32768, -32767),                                   // PAN_LIMIT_MAX_ID
    75: number(-32767, 32768),                                   // TILT_LIMIT_MIN_ID
    76: number(32768, -32767),                                   // TILT_LIMIT_MAX_ID
    90: number(0, 2147483647),                                   // DEVICE_HOURS_ID
    92: number(0, 2147483647),                                   // LAMP_HOURS_ID
    95: number(0, 2147483647),                                   // POWER_CYCLES_ID
    97: number(1, 104)                                           // FIXTURE_LENGTH_ID
}

function editorOf(column) {
    var e = table[column]
    return e === undefined ? null : e
}

// A typed number as the number editor sends it: one comma removed, brought into
// the range; "" when the text holds no number.
function numberText(editor, text) {
    var n = parseInt(String(text).replace(",", ""), 10)
    if (isNaN(n))
        return ""
    var low = Math.min(editor.min, editor.max)
    var high = Math.max(editor.min, editor.max)
    return String(Math.max(low, Math.min(high, n)))
}

// The prefix length of a dotted mask, -1 when an octet is not a mask octet.
function prefixOf(mask) {
    var octets = String(mask).split(".")
    if (octets.length !== 4)
        return -1
    var sum = 0
    for (var i = 0; i < 4; ++i) {
        var bits = MASK_OCTETS.indexOf(octets[i])
        if (bits < 0)
            return -1
        sum += bits
    }
    return sum
}
// The dotted mask of a prefix length 0 to 32.
function maskOf(prefix) {
    var p = Math.max(0, Math.min(32, prefix))
    var octets = []
    for (var i = 0; i < 4; ++i) {
        var bits = Math.max(0, Math.min(8, p - 8 * i))
        octets.push(MASK_OCTETS[bits])
    }
    return octets.join(".")
}
// Four octet texts from a dotted address (missing ones "0"), each at most 255.
function octetsOf(address) {
    var parts = String(address).split(".")
    var out = []
    for (var i = 0; i < 4; ++i) {
        var n = parseInt(parts[i], 10)
        out.push(String(isNaN(n) ? 0 : Math.max(0, Math.min(255, n))))
    }
    return out
}
// The address of four typed octet fields (an empty field is 0, above 255 is 255).
function addressOf(fields) {
    var out = []
    for (var i = 0; i < 4; ++i)
        out.push(octetsOf(fields[i] === "" || fields[i] === undefined ? "0" : fields[i])[0])
    return out.join(".")
}
