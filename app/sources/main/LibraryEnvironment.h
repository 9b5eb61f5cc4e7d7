#pragma once

#include <QString>

#include <functional>
#include <memory>

class StorageVolumes;

// What the library snapshot and the bulk GDTF export take from the rest of the
// program. The controller fills the empty members from the program's own objects
// (the cloud download worker, the network checker, the GDTF library of the selection
// table, the mounted volumes); tests give their own. Every function may be called
// from a pool thread.
struct LibraryEnvironment
{
    // All four libraries synchronised by the cloud sync.
    std::function<bool()> librariesSynced;
    std::function<bool()> networkReachable;
    // A cloud sync run is writing the library folders.
    std::function<bool()> cloudSyncRunning;
    // Re-links the shared GDTF files of the folder (handed to the GUI thread); calls
    // finished, on the GUI thread, once the GDTF library has read them.
    std::function<void(const QString &shareFolder, std::function<void()> finished)> relinkGdtf;
    std::shared_ptr<StorageVolumes> volumes;
    // Free bytes where the snapshot is staged; empty: the data folder's filesystem.
    std::function<quint64()> freeBytes;
};
