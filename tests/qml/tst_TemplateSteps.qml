import QtQuick
import QtTest
import "../../qml/Views/FixtureConfiguration/TemplateSteps.js" as Steps

TestCase {
    name: "TemplateSteps"

    function test_showIdSequence() {
        compare(Steps.showIdList.length, 307)
        compare(Steps.showIdList[0], 101)
        compare(Steps.showIdList[306], 24359)
    }

    function test_showIdSteps_data() {
        return [
            { tag: "next", value: 101, up: 102, down: 101 },
            { tag: "across a gap", value: 166, up: 201, down: 165 },
            { tag: "last stays", value: 24359, up: 24359, down: 24358 },
            { tag: "outside: nearest, higher first", value: 183, up: 166, down: 101 },
            { tag: "outside: nearer below", value: 9117, up: 9115, down: 101 },
            { tag: "outside: nearer above", value: 9118, up: 9120, down: 101 },
            { tag: "outside: a tie goes up", value: 4652, up: 9100, down: 101 },
            { tag: "outside below", value: 0, up: 101, down: 101 },
            { tag: "outside above", value: 30000, up: 24359, down: 101 }
        ]
    }

    function test_showIdSteps(data) {
        compare(Steps.showIdUp(data.value), data.up)
        compare(Steps.showIdDown(data.value), data.down)
    }

    function test_contrastSteps_data() {
        return [
            { tag: "first", value: 3, up: 6, down: 3 },
            { tag: "middle", value: 45, up: 48, down: 41 },
            { tag: "last", value: 100, up: 100, down: 96 },
            { tag: "outside", value: 50, up: 3, down: 48 },
            { tag: "outside below", value: 1, up: 3, down: 3 }
        ]
    }

    function test_contrastSteps(data) {
        compare(Steps.contrastUp(data.value), data.up)
        compare(Steps.contrastDown(data.value), data.down)
    }

    function test_maskSteps_data() {
        return [
            { tag: "/24", mask: "255.255.255.0", up: "255.255.255.128", down: "255.255.254.0", prefix: 24 },
            { tag: "/8", mask: "255.0.0.0", up: "255.128.0.0", down: "254.0.0.0", prefix: 8 },
            { tag: "top", mask: "255.255.255.255", up: "255.255.255.255", down: "255.255.255.254", prefix: 32 },
            { tag: "bottom", mask: "0.0.0.0", up: "128.0.0.0", down: "0.0.0.0", prefix: 0 }
        ]
    }

    function test_maskSteps(data) {
        compare(Steps.prefixOf(data.mask), data.prefix)
        compare(Steps.maskUp(data.mask), data.up)
        compare(Steps.maskDown(data.mask), data.down)
        compare(Steps.maskUpEnabled(data.mask), data.prefix < 32)
        compare(Steps.maskDownEnabled(data.mask), data.prefix > 0)
    }

    function test_notAMask() {
        compare(Steps.prefixOf("255.0.255.0"), -1)
        compare(Steps.prefixOf("255.255.0"), -1)
        compare(Steps.prefixOf("255.3.0.0"), -1)
    }

    function test_addressFields() {
        compare(Steps.addressOctet("300"), "255")
        compare(Steps.addressOctet("12a"), "12")
        compare(Steps.addressOctet(""), "")
        compare(Steps.addressOctet("007"), "7")
        compare(Steps.ipValue(["2", "128", "10", "254"], "255.255.255.224"), "2.128.10.254.27")
        var fields = Steps.fromFixtureText("2.1.0.5.255.0.0.0")
        compare(fields.octets, ["2", "1", "0", "5"])
        compare(fields.mask, "255.0.0.0")
        compare(Steps.fromFixtureText("2.1.0.5"), null)
        // the template keeps a mask as its prefix length: a mask that is none has no fields
        compare(Steps.fromFixtureText("2.1.0.5.255.0.255.0"), null)
    }
}
