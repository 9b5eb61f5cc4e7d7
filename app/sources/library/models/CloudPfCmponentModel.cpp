/*
 * Drives the component list of a three-level tree and publishes the details of the chosen row as
 * properties. The index setters go to the base selection, and the hooks topChosen, middleChosen
 * and rowChosen write the texts of their level. For a stored component, rowChosen also reads the
 * package folder through CloudPackageFolder; for others it clears those details.
 */
#include "library/models/CloudPfCmponentModel.h"

#include "library/models/CloudPackageFolder.h"
#include "library/models/CloudVersionModel.h"
#include "library/models/IndexClamp.h"
#include "utility/StoreIfChanged.h"
#include "utility/LibraryPaths.h"

CloudPfCmponentModel::CloudPfCmponentModel(QObject *parent)
    : CloudPfCmponentModel(PartsFinderListSources::libraryHandler(), parent)
{
}

CloudPfCmponentModel::CloudPfCmponentModel(PartsFinderListSource source, QObject *parent)
    : PartsFinderComponentList(std::move(source), parent)
{
    // The first selection is made here because virtual calls do not reach this class's overrides
    // while a base constructor is still running.
    start();
}

// ---- properties: the others are stored and announced as QML writes them -------------

// Always stored and announced, with the new value.
void CloudPfCmponentModel::setFileName(const QString &value)
{
    storeAndAnnounce(this, m_fileName, value, &CloudPfCmponentModel::fileNameChanged);
}

Enums::FileSource CloudPfCmponentModel::fileSource() const
{
    return selectedSource();
}

// ---- selection ------------------------------------------------------------------------

void CloudPfCmponentModel::topChosen(const Range *range)
{
    emit cloudRangeIndexChanged();
    if (range)
        writeProperty("rangeName", range->name);
}

void CloudPfCmponentModel::setCloudRangeIndex(int index)
{
    selectTop(index);
}

void CloudPfCmponentModel::setCloudProductIndex(int index, bool calledFromRefresh, bool isSearchActive)
{
    selectMiddle(index, calledFromRefresh, isSearchActive);
}

void CloudPfCmponentModel::middleChosen(const PfProductEntry *product)
{
    emit cloudProductIndexChanged();
    // Without a product the names below and the range name too return to their defaults, so
    // nothing of an earlier selection remains in them.
    if (!product) {
        clearAllData();
        return;
    }
    writeProperty("productName", product->name);
    writeProperty("devModelID", CloudVersionModel::splitDeviceModelIds(product->deviceModelIDs));
}

void CloudPfCmponentModel::setCloudComponentIndex(int index, bool)
{
    chooseRow(index, false);
}

void CloudPfCmponentModel::rowChosen(const PfComponentEntry *component)
{
    emit cloudComponentIndexChanged();
    // Only the row's own texts, source and key are reset; rangeName, productName and devModelID
    // belong to the upper levels and are left alone.
    if (!component) {
        writeProperty("readMePath", QString());
        writeProperty("lastModified", QString());
        writeProperty("payloadPath", QString());
        writeProperty("componentName", QString());
        writeProperty("filePath", QString());
        writeProperty("author", QString());
        writeProperty("comment", QString());
        setFileSource(Enums::NONE);
        setFileName(QString());
        return;
    }
    // Copied because the property writes below can run slots, and a change of the rows there could
    // invalidate component.
    const PfComponentEntry row = *component;
    const auto source = Enums::FileSource(row.fileSource);
    // Every source but LOCAL and DOWNLOADED, NONE included, is shown as CLOUD. No package folder
    // is read for such a row, so its details are emptied.
    if (source != Enums::LOCAL && source != Enums::DOWNLOADED) {
        writeProperty("componentName", row.component);
        setFileName(row.key);
        clearDetails();
        setFileSource(Enums::CLOUD);
        writeProperty("devModelID", QVariantList());
        return;
    }
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::PartsFinder, source);
    // The order of the tags fixes the positions used below: list 0 is "SupportFile" for
    // readMePath, list 1 is "PartsFinderFile" for payloadPath.
    const CloudPackageFolder::Contents found = CloudPackageFolder::read(
        root, row.filePath, {QStringLiteral("SupportFile"), QStringLiteral("PartsFinderFile")});
    writeProperty("componentName", row.component);
    writeProperty("filePath", row.filePath);
    writeProperty("author", row.author);
    writeProperty("comment", row.comment);
    setFileSource(source);
    setFileName(row.key);
    // Without a descriptor the lists are empty and at(0) would be out of range, so found is
    // checked first.
    writeProperty("readMePath", found.found ? found.lists.at(0) : QString());
    writeProperty("lastModified", found.lastModified);
    writeProperty("payloadPath", found.found ? found.lists.at(1) : QString());
    // A cloud row chosen earlier has emptied devModelID, so the product's IDs are written again
    // for a stored one.
    if (const PfProductEntry *product = republishNames())
        writeProperty("devModelID", CloudVersionModel::splitDeviceModelIds(product->deviceModelIDs));
}

void CloudPfCmponentModel::refreshCloudComponentView(bool isSearchActive)
{
    refresh(isSearchActive);
}

void CloudPfCmponentModel::refreshCloudComponentViewAfterPackageCreation(int newRangeIndex, int newProductIndex,
                                                                        int newComponentIndex)
{
    refreshAfterPackageCreation(newRangeIndex, newProductIndex, newComponentIndex);
}

void CloudPfCmponentModel::updateFileSource(QString range, QString product, QString component, Enums::FileSource src)
{
    // The property follows only when updateSelectedSource returns true; otherwise the source shown
    // stays as it is.
    if (updateSelectedSource(range, product, component, src))
        setFileSource(src);
}

void CloudPfCmponentModel::clearAllData()
{
    writeProperty("rangeName", DefaultRangeName);
    writeProperty("productName", QString());
    writeProperty("componentName", QString());
    clearDetails();
    writeProperty("devModelID", QVariantList());
    setFileName(QString());
    setFileSource(Enums::NONE);
}

// Leaves names, key, source and device IDs to the caller: rowChosen fills them for a cloud row,
// clearAllData resets them.
void CloudPfCmponentModel::clearDetails()
{
    writeProperty("readMePath", QString());
    writeProperty("payloadPath", QString());
    writeProperty("author", QString());
    writeProperty("comment", QString());
    writeProperty("lastModified", QString());
}
