.pragma library
// Chosen files reach the pages as file URLs. One conversion for every page: the local
// path with the root kept and escapes decoded ("file:///home/u/a%20b.xml" gives
// "/home/u/a b.xml", "file:///C:/x" gives "C:/x"); anything else is a path already.
function toLocalPath(url) {
    var text = String(url)
    if (/^file:\/\/\/[A-Za-z]:/.test(text))
        text = text.substring(8)
    else if (text.indexOf("file://") === 0)
        text = text.substring(7)
    else
        return text
    return decodeURIComponent(text)
}

// The folder of a path or file URL as a file URL, for a file dialog's start folder;
// "" when there is none.
function folderOf(pathOrUrl) {
    var path = toLocalPath(pathOrUrl)
    var slash = path.lastIndexOf("/")
    if (slash <= 0)
        return ""
    return "file://" + (path.charAt(0) === "/" ? "" : "/") + encodeURI(path.substring(0, slash))
}

// The local paths of chosen files joined with ",", the separator of the package
// forms' file fields; null when a path holds "," itself (it could not be split back).
function joinPaths(urls) {
    var paths = []
    for (var i = 0; i < urls.length; ++i) {
        var path = toLocalPath(urls[i])
        if (path.indexOf(",") >= 0)
            return null
        paths.push(path)
    }
    return paths.join(",")
}

// The message of an import or export that failed: the heading, then one line per file
// not copied ("<name>: <why>", as the list gives them), then one per file left out
// because a file of its name exists where it was to go ("<name>: " + keptText).
function copyFailureText(heading, failures, kept, keptText) {
    var lines = []
    for (var i = 0; i < failures.length; ++i)
        lines.push(failures[i])
    for (var k = 0; k < kept.length; ++k) {
        var path = toLocalPath(kept[k])
        lines.push(path.substring(path.lastIndexOf("/") + 1) + ": " + keptText)
    }
    return lines.length > 0 ? heading + "\n" + lines.join("\n") : heading
}
