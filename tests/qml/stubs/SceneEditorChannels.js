.pragma library
// The channels of the scene editor stand-in, kept in StandInLog's answer
// "SceneEditor.channels": a list of
//   { name, value, fine, max, functions: [names], sets: [values], centres: [values],
//     rangeEnd, centre }

function all(log) { return log.answer("SceneEditor.channels", []) }
function at(log, ch) { var list = all(log); return ch >= 0 && ch < list.length ? list[ch] : null }
function store(log, ch, value) {
    var copy = all(log).slice()
    if (ch < 0 || ch >= copy.length)
        return
    copy[ch] = Object.assign({}, copy[ch], { value: value })
    log.setAnswer("SceneEditor.channels", copy)
}
function lists(log, ch) {
    var c = at(log, ch)
    if (!c || !c.sets)
        return {}
    var last = c.sets.length - 3
    var names = c.sets.map(function (v, i) { return i < 2 || i > last ? "dummy" : "Set " + v })
    return { setList: names, valList: c.sets, absValList: c.centres || c.sets, calValList: [],
             colorList: c.sets.map(function () { return "grey" }), imgList: c.sets.map(function () { return "" }) }
}
