#include "main/ProgramComposition.h"

#include <optional>

#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "LogMacros.h"
#include "gdtf/GdtfLibrary.h"
#include "hub/RDM_Controller.h"
#include "communication/ConnectionSettings.h"
#include "communication/DfuModel.h"
#include "communication/NetworkChecker.h"
#include "cloud/CloudCredential.h"
#include "cloud/Downloader.h"
#include "library/FwFilehandler.h"
#include "library/LibraryLeftovers.h"
#include "library/ParseXML.h"
#include "library/PartsFinderController.h"
#include "library/PfFileHandler.h"
#include "library/TfFilehandler.h"
#include "utility/WindowsLogger.h"

ProgramComposition ProgramComposition::compose(const CloudEndpoint &endpoint)
{
    static std::optional<ProgramComposition> composed;
    if (composed) {
        if (composed->endpoint.serviceUrl() != endpoint.serviceUrl())
            LOG_WARN("The program's objects are composed already; the later endpoint is not used");
        return *composed;
    }
    // What an interrupted write left in the library folders goes before anything reads
    // or writes them again.
    LibraryLeftovers::sweep();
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
