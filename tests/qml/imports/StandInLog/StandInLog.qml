pragma Singleton
import QtQml

// What the stand-ins in tests/qml/stubs were asked, and what they are to answer.
// The stand-ins themselves offer only members their real objects have (a test checks
// this), so their record and their configurable answers live here, keyed by text
// such as "Controller" or "DfuModel.getLatestVersion".
QtObject {
    property var recorded: ({})
    property var answers: ({})

    function reset() {
        recorded = ({})
        answers = ({})
    }
    function record(key, value) {
        var copy = Object.assign({}, recorded)
        copy[key] = (copy[key] || []).concat([value])
        recorded = copy
    }
    function of(key) { return recorded[key] || [] }
    function count(key) { return of(key).length }
    function setAnswer(key, value) {
        var copy = Object.assign({}, answers)
        copy[key] = value
        answers = copy
    }
    function answer(key, fallback) { return key in answers ? answers[key] : fallback }
}
