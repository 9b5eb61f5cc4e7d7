import QtQuick
import QtTest
import "../../qml/Components/FileUrl.js" as FileUrl
import "../../qml/Views/Admin/AdminForms.js" as Forms
import "../../other/QuarvoConst.js" as PR

// The administration pages' form rules and the shared file-URL conversion.
TestCase {
    name: "AdminForms"

    function test_fileUrlToLocalPath_data() {
        return [
            { tag: "root kept", url: "file:///home/u/a.xml", path: "/home/u/a.xml" },
            { tag: "blank", url: "file:///home/u/my%20file.xml", path: "/home/u/my file.xml" },
            { tag: "number sign", url: "file:///home/u/a%231.xml", path: "/home/u/a#1.xml" },
            { tag: "utf-8", url: "file:///home/u/Gr%C3%B6%C3%9Fe.xml", path: "/home/u/Größe.xml" },
            { tag: "drive", url: "file:///C:/x/a.xml", path: "C:/x/a.xml" },
            { tag: "already a path", url: "/home/u/a%20b.xml", path: "/home/u/a%20b.xml" }
        ]
    }
    function test_fileUrlToLocalPath(data) {
        compare(FileUrl.toLocalPath(data.url), data.path)
    }

    function test_joinedPaths() {
        compare(FileUrl.joinPaths(["file:///a/x.bin", "file:///b/y%20z.pdf"]), "/a/x.bin,/b/y z.pdf")
        compare(FileUrl.joinPaths(["file:///a/x%2Cy.bin"]), null, "a name with a comma is refused")
        compare(FileUrl.joinPaths([]), "")
        compare(FileUrl.folderOf("/home/u/my files/a.xml"), "file:///home/u/my%20files")
        compare(FileUrl.folderOf("a.xml"), "")
    }

    function test_names_data() {
        return [
            { tag: "plain", text: "Spot X", ok: true },
            { tag: "dots inside", text: "1.2.3", ok: true },
            { tag: "empty", text: "", ok: false },
            { tag: "blanks only", text: "   ", ok: false },
            { tag: "dot", text: ".", ok: false },
            { tag: "dot dot", text: "..", ok: false },
            { tag: "dot dot with blanks", text: " .. ", ok: false },
            { tag: "underscore", text: "Spot_X", ok: false },
            { tag: "slash", text: "a/b", ok: false },
            { tag: "backslash", text: "a\\b", ok: false },
            { tag: "bar", text: "a|b", ok: false },
            { tag: "comma", text: "a,b", ok: false }
        ]
    }
    function test_names(data) {
        compare(Forms.nameAccepted(data.text, PR.const_ADMIN_REFUSED_NAME_CHARS), data.ok)
        // the validator lets through exactly the texts without refused characters
        var re = Forms.refusingExpression(PR.const_ADMIN_REFUSED_NAME_CHARS)
        var clean = data.text.split("").every(function(c) { return PR.const_ADMIN_REFUSED_NAME_CHARS.indexOf(c) < 0 })
        compare(re.test(data.text), clean)
    }

    function test_authorMayHoldUnderscore() {
        verify(Forms.nameAccepted("Ann_B", PR.const_ADMIN_REFUSED_CHARS))
        verify(!Forms.nameAccepted("Ann:B", PR.const_ADMIN_REFUSED_CHARS))
    }

    function test_deviceModelIds() {
        compare(Forms.idsFromText("0x0101, 0x0a0B,0x1"), ["0101", "0A0B", "1"])
        compare(Forms.idsFromText("0x12345,zz,"), [], "parts that are no IDs are left out")
        compare(Forms.textFromIds(["0101", "", "0202"]), "0x0101,0x0202")
    }

    function test_payloadTypes() {
        compare(Forms.payloadTypes("/a/x.bin,/b/y.pdf"), ["bin", "pdf"])
        compare(Forms.payloadTypes(""), [])
        compare(Forms.payloadTypes("/a/noext"), [""])
    }

    function test_ranges() {
        compare(PR.const_ADMIN_RANGES.length, 13)
        compare(PR.const_ADMIN_RANGES[0], "Spot", "the parts-finder component model's default range name")
        compare(Forms.indexIn(PR.const_ADMIN_RANGES, "Wash"), 2)
        compare(Forms.indexIn(PR.const_ADMIN_RANGES, "wash"), -1)
    }
}
