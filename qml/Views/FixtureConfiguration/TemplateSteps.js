.pragma library
// The template window's stepped fields: the show-ID and contrast spin boxes, the
// subnet mask's arrows and the address fields, as plain functions of the value.

// The show IDs a UCM module accepts, as runs [first, last].
var showIdRuns = [[101, 166], [201, 204], [9100, 9115], [9120, 9125], [9130, 9135], [9150, 9159],
                  [9200, 9215], [9230, 9235], [9250, 9259], [9300, 9305], [9310, 9313], [9330, 9333],
                  [9350, 9355], [24100, 24159], [24200, 24219], [24230, 24244], [24250, 24259],
                  [24300, 24319], [24330, 24341], [24350, 24359]]

var contrastSteps = [3, 6, 9, 12, 16, 19, 22, 25, 29, 32, 35, 38, 41, 45, 48, 51, 54, 58, 61, 64, 67, 70,
                     74, 77, 80, 83, 87, 90, 93, 96, 100]

// The mask octets, one prefix bit apart.
var maskOctets = [0, 128, 192, 224, 240, 248, 252, 254, 255]

function showIds() {
    var ids = []
    for (var r = 0; r < showIdRuns.length; ++r)
        for (var id = showIdRuns[r][0]; id <= showIdRuns[r][1]; ++id)
            ids.push(id)
    return ids
}

var showIdList = showIds()

// Up: the next ID, not beyond the last; from a value outside the sequence the nearest
// ID (searching outward, the higher candidate first at each distance).
function showIdUp(value) {
    var i = showIdList.indexOf(value)
    if (i >= 0)
        return showIdList[Math.min(i + 1, showIdList.length - 1)]
    var best = showIdList[0]
    var bestDistance = Infinity
    for (var k = 0; k < showIdList.length; ++k) {
        var distance = Math.abs(showIdList[k] - value)
        if (distance < bestDistance || (distance === bestDistance && showIdList[k] > best)) {
            best = showIdList[k]
            bestDistance = distance
        }
    }
    return best
}

// Down: the previous ID, not below the first; from a value outside the sequence the first.
function showIdDown(value) {
    var i = showIdList.indexOf(value)
    return i > 0 ? showIdList[i - 1] : showIdList[0]
}

// Up: the next entry, not beyond the last; from a value outside the sequence the first.
function contrastUp(value) {
    var i = contrastSteps.indexOf(value)
    return i >= 0 ? contrastSteps[Math.min(i + 1, contrastSteps.length - 1)] : contrastSteps[0]
}

// Down: the previous entry, not below the first; from a value outside the sequence
// the largest entry below it (the first when there is none).
function contrastDown(value) {
    var i = contrastSteps.indexOf(value)
    if (i >= 0)
        return contrastSteps[Math.max(i - 1, 0)]
    var below = contrastSteps[0]
    for (var k = 0; k < contrastSteps.length; ++k)
        if (contrastSteps[k] < value)
            below = contrastSteps[k]
    return below
}

// The prefix length of a dotted mask; -1 for a text that is no mask.
function prefixOf(mask) {
    var octets = String(mask).split(".")
    if (octets.length !== 4)
        return -1
    var prefix = 0
    var ended = false
    for (var i = 0; i < 4; ++i) {
        var bits = maskOctets.indexOf(Number(octets[i]))
        if (octets[i] === "" || bits < 0 || (ended && bits > 0))
            return -1
        if (bits < 8)
            ended = true
        prefix += bits
    }
    return prefix
}

// The dotted mask of a prefix length (clamped to 0..32).
function maskOf(prefix) {
    prefix = Math.max(0, Math.min(32, prefix))
    var octets = []
    for (var i = 0; i < 4; ++i) {
        var bits = Math.max(0, Math.min(8, prefix - 8 * i))
        octets.push(maskOctets[bits])
    }
    return octets.join(".")
}

// One prefix bit up or down; the mask stays at "255.255.255.255" and "0.0.0.0".
function maskUp(mask) { return maskOf(prefixOf(mask) + 1) }
function maskDown(mask) { return maskOf(prefixOf(mask) - 1) }
function maskUpEnabled(mask) { return prefixOf(mask) < 32 }
function maskDownEnabled(mask) { return prefixOf(mask) > 0 }

// An address field: digits only, capped at 255 ("300" shows and writes 255).
function addressOctet(text) {
    var digits = String(text).replace(/[^0-9]/g, "")
    if (digits === "")
        return ""
    return String(Math.min(255, parseInt(digits, 10)))
}

// The template's "Value" of "IP Address": the four octets, ".", the prefix length.
function ipValue(octets, mask) {
    return octets.join(".") + "." + prefixOf(mask)
}

// The window's fields from the fixture's current text of eight numbers (address, then
// mask); null for a text of another form, and for a mask that is no prefix (the
// template keeps the mask as its prefix length).
function fromFixtureText(text) {
    var parts = String(text).split(".")
    if (parts.length !== 8)
        return null
    var mask = parts.slice(4).join(".")
    if (prefixOf(mask) < 0)
        return null
    return { octets: parts.slice(0, 4), mask: mask }
}
