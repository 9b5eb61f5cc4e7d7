#include "ProgramComposition.h"

#include <optional>

#include "AppInitializer.h"
#include "Controller.h"
#include "LogMacros.h"
#include "RDM/Configuration/GdtfLibrary.h"
#include "RDM/workers/RDM_Controller.h"
#include "communication/ConnectionSettings.h"
#include "communication/DfuModel.h"
#include "communication/NetworkChecker.h"
#include "sync/CloudCredential.h"
#include "sync/Downloader.h"
#include "utility/FwFilehandler.h"
#include "utility/ParseXML.h"
#include "utility/PartsFinderController.h"
#include "utility/PfFileHandler.h"
#include "utility/TfFilehandler.h"
#include "utility/WindowsLogger.h"

ProgramComposition ProgramComposition::compose(const CloudEndpoint &endpoint)
{
    static std::optional<ProgramComposition> composed;
    if (composed) {
        if (composed->endpoint.serviceUrl() != endpoint.serviceUrl())
            LOG_WARN("The program's objects are composed already; the later endpoint is not used");
        return *composed;
    }
    ProgramComposition objects(endpoint);
    objects.network = NetworkChecker::instance();
    // The account document is fetched from the same cloud the sync reads.
    objects.credential = new CloudCredential(endpoint, CloudCredential::Timings{}, nullptr);
    objects.credential->attach(objects.network);
    objects.settings = ConnectionSettings::getInstance();
    objects.xmlParser = new ParseXML(nullptr);
    AppInitializer::ensureLastCloudSync();

    // The GDTF library lives on the GUI thread; it exists before the sync worker that
    // loads it at its start.
    objects.gdtfLibrary = GdtfLibrary::instance();
    // The controller brings the library handlers and the parts finder's controller into
    // being, before the sync worker that calls them.
    objects.controller = Controller::getInstance();
    objects.firmwareFiles = FwFilehandler::getInstance();
    objects.fixtureFiles = TfFilehandler::getInstance();
    objects.partsFinderFiles = PfFileHandler::getInstance();
    objects.partsFinder = PartsFinderController::getInstance();
    objects.downloader = new Downloader(DownloaderTimings{}, endpoint, objects.network, objects.gdtfLibrary,
                                        objects.controller);
    objects.controller->setDownloader(objects.downloader);
    objects.dfu = DfuModel::instance();
    // The RDM side: its stand-alone selection table links its rows through the same
    // GDTF library.
    objects.rdm = RDM_Controller::instance();
    objects.logger = WindowsLogger::instance().get();
    composed = objects;
    return objects;
}
