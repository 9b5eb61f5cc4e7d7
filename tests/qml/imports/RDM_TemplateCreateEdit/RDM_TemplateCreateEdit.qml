import "../../stubs"

// The template window makes its own editor: in the QML tests it is the stand-in of
// tests/qml/stubs, whose working copy lives in StandInLog.
StubTemplateCreateEdit {}
