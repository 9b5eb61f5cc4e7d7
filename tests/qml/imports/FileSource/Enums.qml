import QtQml

QtObject {
    enum FileSource { LOCAL, CLOUD, DOWNLOADED, DELETED, NONE }
    // reached only through their enum's name, as the program registers them
    enum CloudSyncMode { AUTO_DOWNLOAD_ALL, AUTO_DOWNLOAD_LATEST, MANUAL }
    enum PfCloudSyncMode { AUTO_DOWNLOAD_ALL, MANUAL }
}
