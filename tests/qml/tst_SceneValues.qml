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
}
