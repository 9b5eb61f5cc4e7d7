import QtQml

QtObject {
    enum Level { Trace, Debug, Info, Warn, Error, Critical, Off }
}
