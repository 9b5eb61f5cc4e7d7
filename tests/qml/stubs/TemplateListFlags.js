.pragma library
// The template list of the template table's stand-in: the selection flags with the
// count and the one selected name derived from them, as the real list keeps them.
function setFlags(table, flags) {
    table.selectedTemplate = flags
    var count = 0
    var name = ""
    for (var i = 0; i < flags.length; ++i) {
        if (flags[i]) {
            ++count
            name = table.getLists[i]
        }
    }
    table.selectionCount = count
    table.getSelectedTemplate = count === 1 ? name : ""
}
