.pragma library
// The editor of each editable column of the RDM table: its kind, its bounds and,
// for a list, the cell role holding the list's texts. Columns not listed are not
// editable from the table.
//   kind "text":   free text, at most `max` characters
//   kind "number": a whole number within [min, max]
//   kind "list":   one entry of the role `list` (or of the fixed `entries`); the
//                  edit sends the entry's index
//   kind "address": an address with its prefix length, as "a.b.c.d.prefix"
var MODE_ID = 5
var table = {
    3:  { kind: "text", max: 32 },                         // LABEL_ID
    4:  { kind: "number", min: 0, max: 65535 },            // FIXTURE_ID_ID
    5:  { kind: "list", list: "deviceModeTypeList" },      // MODE_ID
    6:  { kind: "number", min: 1, max: 32768 },            // UNIVERSE_ID
    7:  { kind: "number", min: 1, max: 512 },              // ADDRESS_ID
    10: { kind: "list", entries: ["Off", "On"] },          // PAN_INVERT_ID
    11: { kind: "list", entries: ["Off", "On"] },          // TILT_INVERT_ID
    12: { kind: "list", entries: ["Off", "On"] },          // PAN_TILT_SWAP_ID
    14: { kind: "address" },                               // IP_ADDRESS_ID
    15: { kind: "address" },                               // SUBNET_MASK_ID
    18: { kind: "number", min: 0, max: 500 },              // DMX_UCM_SHOW_KEY_ID
    26: { kind: "list", list: "dimmerTypeList" }           // DIMMER_CURVE_ID
}
function editorOf(column) {
    var e = table[column]
    return e === undefined ? null : e
}
