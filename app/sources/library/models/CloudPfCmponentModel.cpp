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
    start();
}

// ---- properties: stored and announced only when they change -------------------------

void CloudPfCmponentModel::setReadMePath(const QString &value)
{
    storeIfChanged(this, m_readMePath, value, &CloudPfCmponentModel::readMePathChanged);
}

void CloudPfCmponentModel::setLastModified(const QString &value)
{
    storeIfChanged(this, m_lastModified, value, &CloudPfCmponentModel::lastModifiedChanged);
}

void CloudPfCmponentModel::setAuthor(const QString &value)
{
    storeIfChanged(this, m_author, value, &CloudPfCmponentModel::authorChanged);
}

void CloudPfCmponentModel::setComment(const QString &value)
{
    storeIfChanged(this, m_comment, value, &CloudPfCmponentModel::commentChanged);
}

void CloudPfCmponentModel::setPayloadPath(const QString &value)
{
    storeIfChanged(this, m_payloadPath, value, &CloudPfCmponentModel::payloadPathChanged);
}

void CloudPfCmponentModel::setFileName(const QString &value)
{
    storeAndAnnounce(this, m_fileName, value, &CloudPfCmponentModel::fileNameChanged);
}

void CloudPfCmponentModel::setDevModelID(const QVariantList &value)
{
    storeIfChanged(this, m_devModelID, value, &CloudPfCmponentModel::devModelIDChanged);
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
        setRangeName(range->name);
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
    if (!product) {
        clearAllData();
        return;
    }
    setProductName(product->name);
    setDevModelID(CloudVersionModel::splitDeviceModelIds(product->deviceModelIDs));
}

void CloudPfCmponentModel::setCloudComponentIndex(int index, bool)
{
    chooseRow(index, false);
}

void CloudPfCmponentModel::rowChosen(const PfComponentEntry *component)
{
    emit cloudComponentIndexChanged();
    if (!component) {
        setReadMePath(QString());
        setLastModified(QString());
        setPayloadPath(QString());
        setComponentName(QString());
        setFilePath(QString());
        setAuthor(QString());
        setComment(QString());
        setFileSource(Enums::NONE);
        setFileName(QString());
        return;
    }
    const PfComponentEntry row = *component;
    const auto source = Enums::FileSource(row.fileSource);
    if (source != Enums::LOCAL && source != Enums::DOWNLOADED) {
        setComponentName(row.component);
        setFileName(row.key);
        clearDetails();
        setFileSource(Enums::CLOUD);
        setDevModelID(QVariantList());
        return;
    }
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::PartsFinder, source);
    const CloudPackageFolder::Contents found = CloudPackageFolder::read(
        root, row.filePath, {QStringLiteral("SupportFile"), QStringLiteral("PartsFinderFile")});
    setComponentName(row.component);
    setFilePath(row.filePath);
    setAuthor(row.author);
    setComment(row.comment);
    setFileSource(source);
    setFileName(row.key);
    setReadMePath(found.found ? found.lists.at(0) : QString());
    setLastModified(found.lastModified);
    setPayloadPath(found.found ? found.lists.at(1) : QString());
    if (const PfProductEntry *product = republishNames())
        setDevModelID(CloudVersionModel::splitDeviceModelIds(product->deviceModelIDs));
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
    if (updateSelectedSource(range, product, component, src))
        setFileSource(src);
}

void CloudPfCmponentModel::clearAllData()
{
    setRangeName(DefaultRangeName);
    setProductName(QString());
    setComponentName(QString());
    clearDetails();
    setDevModelID(QVariantList());
    setFileName(QString());
    setFileSource(Enums::NONE);
}

void CloudPfCmponentModel::clearDetails()
{
    setReadMePath(QString());
    setPayloadPath(QString());
    setAuthor(QString());
    setComment(QString());
    setLastModified(QString());
}
