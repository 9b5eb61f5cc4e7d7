#pragma once

#include "cloud/CloudEndpoint.h"

class CloudCredential;
class ConnectionSettings;
class Controller;
class DfuModel;
class Downloader;
class FwFilehandler;
class GdtfLibrary;
class NetworkChecker;
class ParseXML;
class PartsFinderController;
class PfFileHandler;
class RDM_Controller;
class TfFilehandler;
class WindowsLogger;

// The program's long-lived objects, built and connected in one place. `main` composes
// them with the built-in cloud endpoint and publishes them to QML; the composition test
// composes them the same way against a local blob service. Only the endpoint is
// handed in; the folders are the data folder's (the "ProgramData" environment). Every
// collaborator is passed here explicitly: no object falls back to one of its own.
//
// The objects live until the process ends. A process composes them once: a later call
// gives the objects of the first.
class ProgramComposition
{
public:
    static ProgramComposition compose(const CloudEndpoint &endpoint);

    CloudEndpoint endpoint;
    NetworkChecker *network = nullptr;
    CloudCredential *credential = nullptr;
    ConnectionSettings *settings = nullptr;
    ParseXML *xmlParser = nullptr;
    // The GDTF library of the GDTF page and the stand-alone selection table; the cloud
    // sync and the snapshot import hand their GDTF files to it.
    GdtfLibrary *gdtfLibrary = nullptr;
    Controller *controller = nullptr;
    Downloader *downloader = nullptr;
    FwFilehandler *firmwareFiles = nullptr;
    TfFilehandler *fixtureFiles = nullptr;
    PfFileHandler *partsFinderFiles = nullptr;
    PartsFinderController *partsFinder = nullptr;
    DfuModel *dfu = nullptr;
    RDM_Controller *rdm = nullptr;
    WindowsLogger *logger = nullptr;

private:
    explicit ProgramComposition(const CloudEndpoint &cloud) : endpoint(cloud) {}
};
