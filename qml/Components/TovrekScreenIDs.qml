pragma Singleton
import QtQml

// The page frame's own page numbers (they differ from the page names reported
// to the RDM page controller), and the sub-pages of the fixture configuration page.
QtObject {
    readonly property int splashScreen: -1
    readonly property int fixtureUpdate: 1
    readonly property int rdm: 2
    readonly property int rdmSettingsTemplate: 3
    readonly property int standAlone: 4
    readonly property int gdtf: 5
    readonly property int partsFinder: 6
    readonly property int password: 7
    readonly property int fileManagement: 8
    readonly property int tovrekFixture: 9
    readonly property int adminPartsFinder: 10

    readonly property int fcSelect: 0
    readonly property int fcCreateEdit: 1
    readonly property int fcAuto: 2
}
