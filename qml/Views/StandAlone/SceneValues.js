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

// ---------------------------------------------------------------- set wheel
// The wheel lists a function's sets between two filler entries at each end, so the
// first real set is entry 2 and the last is entry length - 3. A position p counts in
// entries: entry floor(p), at fraction p - floor(p) of its height (scroll position
// = (p - 2) * entry height, which the two quarter-height fillers above put on the
// wheel's centre line). Values are numbers; the lists hold decimal texts.

function firstWheelEntry() { return 2 }
function lastWheelEntry(setValues) { return setValues ? setValues.length - 3 : 1 }

// The entry a value belongs to: the last real set whose value is at or below it; a
// value below the first set belongs to the first.
function wheelEntryOf(value, setValues) {
    var last = lastWheelEntry(setValues)
    var entry = 2
    for (var i = 2; i <= last; ++i) {
        if (Number(setValues[i]) <= value)
            entry = i
        else
            break
    }
    return entry
}

// Where the entry's values end: the next set's value, or for the last set the end of
// the function's range.
function wheelEntryEnd(entry, setValues, rangeEnd) {
    return entry >= lastWheelEntry(setValues) ? rangeEnd : Number(setValues[entry + 1])
}

// The wheel position that shows value at the centre line; -1 without real sets.
function wheelPosition(value, setValues, centreValues, isCentre, rangeEnd) {
    var last = lastWheelEntry(setValues)
    if (last < 2)
        return -1
    var v = Number(value)
    if (isNaN(v))
        v = 0
    var entry = wheelEntryOf(v, setValues)
    if (entry === last && v > rangeEnd)
        v = rangeEnd
    var start = Number(setValues[entry])
    var end = wheelEntryEnd(entry, setValues, rangeEnd)
    var span = end - start
    if (span <= 1)
        return entry + 0.5
    var offset
    if (!isCentre) {
        offset = (v - start) * 100 / span
    } else {
        // first half from the set value to its centre, second half on to the end
        var centre = Number(centreValues[entry])
        if (v < centre)
            offset = centre > start ? (v - start) * 50 / (centre - start) : 0
        else
            offset = end > centre ? 50 + (v - centre) * 50 / (end - centre) : 50
    }
    offset = Math.min(Math.max(offset, 0), 100)
    return entry + offset / 100
}

// The value at wheel position p: linear within the entry up to the next set value (or
// one past the range end after the last set), held to the first set value and the
// range end.
function wheelValue(position, setValues, centreValues, isCentre, rangeEnd) {
    var last = lastWheelEntry(setValues)
    if (last < 2)
        return 0
    var entry = Math.floor(position)
    var fraction = position - entry
    if (entry < 2) {
        entry = 2
        fraction = 0
    } else if (entry > last) {
        entry = last
        fraction = 1
    }
    var start = Number(setValues[entry])
    var end = entry >= last ? rangeEnd + 1 : Number(setValues[entry + 1])
    var v
    if (!isCentre) {
        v = start + fraction * (end - start)
    } else {
        var centre = Number(centreValues[entry])
        v = fraction < 0.5 ? start + fraction * 2 * (centre - start)
                           : centre + (fraction - 0.5) * 2 * (end - centre)
    }
    v = Math.floor(v + 1e-9)
    return Math.min(Math.max(v, Number(setValues[2])), rangeEnd)
}

// The position a mouse-wheel step moves to: the middle of the entry next to the one
// of the current value (step +1 down, -1 up), kept among the real sets.
function wheelStep(value, setValues, step) {
    var last = lastWheelEntry(setValues)
    if (last < 2)
        return -1
    var entry = Math.min(Math.max(wheelEntryOf(Number(value), setValues) + step, 2), last)
    return entry + 0.5
}

// ---------------------------------------------------------------- timing bars
// The share of a timing cell's time that a playing scene has used: ticks of 100 ms
// over seconds of the cell, held to 0 ... 1; a time of 0 is used up at once.
function barFraction(ticks, seconds) {
    var s = Number(seconds)
    if (!(s > 0))
        return 1
    return Math.min(Math.max(ticks * 100 / (s * 1000), 0), 1)
}
function barFull(ticks, seconds) { return barFraction(ticks, seconds) >= 1 }

// ---------------------------------------------------------------- show name
// A show name is also a file name: letters, digits and blanks only, and not empty.
function showNameAccepted(name) { return /^[a-z0-9A-Z ]+$/.test(String(name)) }
