import QtQml
import StandInLog 1.0

// Stand-in for the splash window ("splashscreen").
QtObject { function close() { StandInLog.record("splashscreen.close", true) } }
