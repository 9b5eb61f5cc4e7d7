import QtQml

QtObject {
    enum FileSource { LOCAL, CLOUD, DOWNLOADED, DELETED, NONE }
}
