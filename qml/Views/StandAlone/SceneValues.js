.pragma library
// Pure conversions of the scene editor's faders and value boxes (no window needed).

// The value range of a fader: a 16-bit pair runs to 65535, a single channel to 255.
function rangeOf(isFine) { return isFine ? 65535 : 255 }

// "Channel : 3", or "Channel : 3 - 4" for the coarse channel of a 16-bit pair.
function caption(prefix, index, isFine) {
    return isFine ? prefix + (index + 1) + " - " + (index + 2) : prefix + (index + 1)
}

// Channels named like this carry nothing to set: their fader shows no controls.
function hasControls(name, noControlNames) { return noControlNames.indexOf(name) < 0 }

// A raw value capped to 0 ... range.
function capRaw(value, range) {
    var v = Math.round(Number(value))
    if (isNaN(v) || v < 0)
        return 0
    return v > range ? range : v
}

// The percentage shown for a raw value of a described channel. A channel without
// sets has a maximum of 0: it shows 0 % rather than a division by zero.
function percentOfChannel(raw, minimum, maximum) {
    if (!(maximum > 0))
        return 0
    var v = Math.min(Math.max(Number(raw), minimum), maximum)
    return Math.round(v * 100 / maximum)
}

// The raw value of a typed percentage of a described channel; -1 when the channel
// takes no edit (maximum 0).
function rawOfChannelPercent(percent, maximum) {
    if (!(maximum > 0))
        return -1
    return Math.min(Math.round(Number(percent) * maximum / 100), maximum)
}

// Percentages of a raw channel over its fader range.
function percentOfRange(raw, range) { return range > 0 ? Math.round(Number(raw) * 100 / range) : 0 }
function rawOfRangePercent(percent, range) { return capRaw(Number(percent) * range / 100, range) }
