.pragma library
.import "../../../qml/Views/FixtureConfiguration/TemplateRows.js" as Rows
// The template editor stand-in's working copy: every parameter of the window's rows,
// supported unless the test says otherwise, nothing ticked.

var KEY = "RDM_TemplateCreateEdit.workingCopy"

function make(log) {
    var unsupported = log.answer("RDM_TemplateCreateEdit.unsupported", [])
    var values = log.answer("RDM_TemplateCreateEdit.values", {})
    // { key: { flag: stored } }: flags stored as the test gives them (another type, say)
    var flags = log.answer("RDM_TemplateCreateEdit.flags", {})
    var copy = {}
    for (var i = 0; i < Rows.rows.length; ++i) {
        var row = Rows.rows[i]
        var group = Rows.groupOf(row)
        copy[group] = copy[group] || {}
        var entry = { "Apply": false, "Support": unsupported.indexOf(row.key) < 0, "Auto Increment Enable": false,
                      "PID": "0x0", "Value": row.key in values ? values[row.key] : "0", "Default": "0" }
        if (row.key === "DMX Start Address")
            entry["OverFlow Enable"] = false
        for (var flag in flags[row.key] || {})
            entry[flag] = flags[row.key][flag]
        copy[group][row.key] = entry
    }
    return copy
}
