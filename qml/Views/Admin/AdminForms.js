.pragma library
// Rules of the administration pages' package forms, kept free of any item so the QML
// tests can check them directly.

// Whether a fixture, version or component name can become a package: not empty after
// trimming, not "." or ".." (a folder name that climbs out of the library), and none
// of the refused characters ("_" among them: package keys split at "_" back into their
// three names).
function nameAccepted(text, refused) {
    var t = String(text).trim()
    if (t === "" || t === "." || t === "..")
        return false
    for (var i = 0; i < t.length; ++i)
        if (refused.indexOf(t.charAt(i)) >= 0)
            return false
    return true
}

// A regular expression for a text field's validator: any text without the refused
// characters.
function refusingExpression(refused) {
    var escaped = ""
    for (var i = 0; i < refused.length; ++i)
        escaped += "\\" + refused.charAt(i)
    return new RegExp("^[^" + escaped + "]*$")
}

// "0x0101,0x0202" (blanks allowed) as ["0101", "0202"]; parts that are not "0x" + one
// to four hexadecimal digits are left out.
function idsFromText(text) {
    var ids = []
    var parts = String(text).split(",")
    for (var i = 0; i < parts.length; ++i) {
        var p = parts[i].trim()
        if (/^0[xX][0-9A-Fa-f]{1,4}$/.test(p))
            ids.push(p.substring(2).toUpperCase())
    }
    return ids
}

// The editor's text of a list of IDs without "0x".
function textFromIds(ids) {
    var parts = []
    for (var i = 0; i < ids.length; ++i)
        if (String(ids[i]) !== "")
            parts.push("0x" + String(ids[i]))
    return parts.join(",")
}

// The payload types of a ","-joined path list: the text after each path's last ".".
function payloadTypes(paths) {
    if (String(paths) === "")
        return []
    var types = []
    var list = String(paths).split(",")
    for (var i = 0; i < list.length; ++i) {
        var dot = list[i].lastIndexOf(".")
        types.push(dot >= 0 ? list[i].substring(dot + 1) : "")
    }
    return types
}

// The index of a name in a fixed list, -1 when absent.
function indexIn(list, name) {
    for (var i = 0; i < list.length; ++i)
        if (list[i] === name)
            return i
    return -1
}
