import QtQuick
import QtTest
import "../../qml/Views/StandAlone/SceneValues.js" as Values
import "../../other/QuarvoConst.js" as PR

// The scene editor's fader and value-box conversions.
TestCase {
    name: "SceneValues"

    function test_caption_data() {
        return [
            { tag: "8-bit", index: 2, fine: false, caption: "Channel : 3", range: 255 },
            { tag: "16-bit pair", index: 0, fine: true, caption: "Channel : 1 - 2", range: 65535 }
        ]
    }
    function test_caption(d) {
        compare(Values.caption(PR.const_SA_CHANNEL, d.index, d.fine), d.caption)
        compare(Values.rangeOf(d.fine), d.range)
    }

    function test_controls_data() {
        return [
            { tag: "Settings", name: "Settings", shown: false },
            { tag: "No Function", name: "No Function", shown: false },
            { tag: "No Feature", name: "No Feature", shown: false },
            { tag: "Dimmer", name: "Dimmer", shown: true }
        ]
    }
    function test_controls(d) { compare(Values.hasControls(d.name, PR.const_SA_NO_CONTROL_NAMES), d.shown) }

    function test_boxes_data() {
        return [
            { tag: "raw 300 on 8 bit", f: "capRaw", a: 300, b: 255, out: 255 },
            { tag: "raw negative", f: "capRaw", a: -4, b: 255, out: 0 },
            { tag: "raw in range", f: "capRaw", a: 17, b: 255, out: 17 },
            { tag: "percent of channel", f: "percentOfChannel3", a: 128, b: 0, c: 255, out: 50 },
            { tag: "percent above maximum", f: "percentOfChannel3", a: 300, b: 0, c: 200, out: 100 },
            { tag: "channel maximum 0 shows 0 %", f: "percentOfChannel3", a: 10, b: 0, c: 0, out: 0 },
            { tag: "percent to raw", f: "rawOfChannelPercent", a: 50, b: 200, out: 100 },
            { tag: "percent to raw capped", f: "rawOfChannelPercent", a: 150, b: 200, out: 200 },
            { tag: "maximum 0 takes no edit", f: "rawOfChannelPercent", a: 50, b: 0, out: -1 },
            { tag: "raw percent of 16 bit", f: "percentOfRange", a: 65535, b: 65535, out: 100 },
            { tag: "percent of raw range back", f: "rawOfRangePercent", a: 100, b: 255, out: 255 }
        ]
    }
    function test_boxes(d) {
        var got = d.f === "percentOfChannel3" ? Values.percentOfChannel(d.a, d.b, d.c) : Values[d.f](d.a, d.b)
        compare(got, d.out)
        verify(!isNaN(got))
    }

    // Sets at 0, 100 and 200 between the fillers; the function runs to 255. The
    // centre function has its middles at 50, 150 and 228.
    readonly property var sets: ["0", "0", "0", "100", "200", "0", "0"]
    readonly property var centres: ["0", "0", "50", "150", "228", "0", "0"]

    function test_wheelPosition_data() {
        return [
            { tag: "first set", v: 0, centre: false, p: 2 },
            { tag: "inside the first set", v: 50, centre: false, p: 2.5 },
            { tag: "at a set edge", v: 100, centre: false, p: 3 },
            { tag: "just below a set edge", v: 199, centre: false, p: 3.99 },
            { tag: "last set", v: 200, centre: false, p: 4 },
            { tag: "end of the range", v: 255, centre: false, p: 5 },
            { tag: "above the range: the last set, capped", v: 300, centre: false, p: 5 },
            { tag: "centre: first half", v: 25, centre: true, p: 2.25 },
            { tag: "centre: at the middle", v: 150, centre: true, p: 3.5 },
            { tag: "centre: second half", v: 175, centre: true, p: 3.75 },
            { tag: "centre: last set's second half", v: 255, centre: true, p: 5 }
        ]
    }
    function test_wheelPosition(d) {
        fuzzyCompare(Values.wheelPosition(d.v, sets, centres, d.centre, 255), d.p, 1e-9)
    }

    function test_wheelValue_data() {
        return [
            { tag: "entry start", p: 3, centre: false, v: 100 },
            { tag: "inside an entry", p: 2.5, centre: false, v: 50 },
            { tag: "last set runs one past the range end", p: 4.5, centre: false, v: 228 },
            { tag: "past the last set: the range end", p: 7, centre: false, v: 255 },
            { tag: "before the first set: the first set value", p: 0.3, centre: false, v: 0 },
            { tag: "centre: first half", p: 3.25, centre: true, v: 125 },
            { tag: "centre: second half", p: 3.75, centre: true, v: 175 },
            { tag: "centre: last set's middle", p: 4.5, centre: true, v: 228 }
        ]
    }
    function test_wheelValue(d) { compare(Values.wheelValue(d.p, sets, centres, d.centre, 255), d.v) }

    // A value goes to a position and back unchanged, at set edges and inside sets.
    function test_wheelRoundTrip_data() {
        return [0, 1, 99, 100, 101, 150, 199, 200, 228, 254, 255].map(function (v) {
            return { tag: "value " + v, v: v }
        })
    }
    function test_wheelRoundTrip(d) {
        for (var centre = 0; centre < 2; ++centre) {
            var p = Values.wheelPosition(d.v, sets, centres, centre === 1, 255)
            compare(Values.wheelValue(p, sets, centres, centre === 1, 255), d.v, "centre " + centre)
        }
    }

    function test_wheelEdges_data() {
        return [
            // a set of width 1 (values 0 and 1) is simply centred
            { tag: "narrow set centred", sets: ["0", "0", "0", "1", "2", "0", "0"], v: 0, p: 2.5 },
            { tag: "below the first set", sets: ["0", "0", "10", "100", "0", "0"], v: 5, p: 2 },
            { tag: "no real sets", sets: ["0", "0", "0", "0"], v: 5, p: -1 }
        ]
    }
    function test_wheelEdges(d) { compare(Values.wheelPosition(d.v, d.sets, d.sets, false, 255), d.p) }

    function test_wheelStep_data() {
        return [
            { tag: "down from the first", v: 50, step: 1, p: 3.5 },
            { tag: "up from the first stays", v: 50, step: -1, p: 2.5 },
            { tag: "down from the last stays", v: 240, step: 1, p: 4.5 },
            { tag: "up from the last", v: 240, step: -1, p: 3.5 }
        ]
    }
    function test_wheelStep(d) { compare(Values.wheelStep(d.v, sets, d.step), d.p) }

    function test_bars_data() {
        return [
            { tag: "start", ticks: 0, seconds: "2.5", fraction: 0, full: false },
            { tag: "halfway", ticks: 25, seconds: "5.0", fraction: 0.5, full: false },
            { tag: "done", ticks: 25, seconds: "2.5", fraction: 1, full: true },
            { tag: "over", ticks: 40, seconds: "2.5", fraction: 1, full: true },
            { tag: "zero time is done at once", ticks: 0, seconds: "0.0", fraction: 1, full: true }
        ]
    }
    function test_bars(d) {
        fuzzyCompare(Values.barFraction(d.ticks, d.seconds), d.fraction, 1e-9)
        compare(Values.barFull(d.ticks, d.seconds), d.full)
    }

    function test_showName_data() {
        return [
            { tag: "letters digits blanks", name: "Show 12 b", ok: true },
            { tag: "empty", name: "", ok: false },
            { tag: "dot from an imported file", name: "Show.v2", ok: false },
            { tag: "path", name: "../x", ok: false },
            { tag: "non-ASCII letter", name: "Sh\u00f6w", ok: false },
            { tag: "markup", name: "<b>x</b>", ok: false }
        ]
    }
    function test_showName(d) { compare(Values.showNameAccepted(d.name), d.ok) }
}
