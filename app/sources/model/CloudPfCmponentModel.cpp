/*
 * Keeps a three-level selection of range, product and component and publishes the details of the
 * chosen component as properties. The index setters pass the request to the base class, and
 * topChosen, middleChosen and rowChosen then fill the properties, or handle a null entry when
 * nothing could be chosen. A local or downloaded component also has its package folder read, while
 * any other is shown with little more than its name and key. Apart from the file name, a property
 * is announced only when its value changes.
 */
#include "CloudPfCmponentModel.h"

#include "CloudPackageFolder.h"
#include "CloudVersionModel.h"
#include "utility/LibraryPaths.h"

CloudPfCmponentModel::CloudPfCmponentModel(QObject *parent)
    : CloudPfCmponentModel(PartsFinderListSources::libraryHandler(), parent)
{
}

CloudPfCmponentModel::CloudPfCmponentModel(PartsFinderListSource source, QObject *parent)
    : TreeLeafListModel(
          std::move(source),
          {IndexClamp::Rule::C, IndexClamp::Rule::C, IndexClamp::Rule::C, RowSteps::Block, FileSrcRole},
          {{ComponentNameRole, "ComponentName", [](const PfComponentEntry &c) { return QVariant(c.component); }},
           {FileSrcRole, "FileSrc",
            [](const PfComponentEntry &c) { return QVariant::fromValue(Enums::FileSource(c.fileSource)); }}},
          parent)
{
    // Comes last, in the body: by then the base and the members of this class are built, so a
    // selection hook run from here could already store and announce values.
    start();
}

// ---- properties: stored and announced only when they change -------------------------

namespace {
// Shared by the string setters below except setFileName. The member is written before the signal
// goes out, so a slot that reads the property back gets the new value.
template<typename Signal>
void cloudPfStore(CloudPfCmponentModel *model, QString &member, const QString &value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    (model->*signal)();
}
} // namespace

void CloudPfCmponentModel::setRangeName(const QString &v) { cloudPfStore(this, m_rangeName, v, &CloudPfCmponentModel::rangeNameChanged); }
void CloudPfCmponentModel::setProductName(const QString &v) { cloudPfStore(this, m_productName, v, &CloudPfCmponentModel::productNameChanged); }
void CloudPfCmponentModel::setComponentName(const QString &v) { cloudPfStore(this, m_componentName, v, &CloudPfCmponentModel::componentNameChanged); }
void CloudPfCmponentModel::setFilePath(const QString &v) { cloudPfStore(this, m_filePath, v, &CloudPfCmponentModel::filePathChanged); }
void CloudPfCmponentModel::setReadMePath(const QString &v) { cloudPfStore(this, m_readMePath, v, &CloudPfCmponentModel::readMePathChanged); }
void CloudPfCmponentModel::setLastModified(const QString &v) { cloudPfStore(this, m_lastModified, v, &CloudPfCmponentModel::lastModifiedChanged); }
void CloudPfCmponentModel::setAuthor(const QString &v) { cloudPfStore(this, m_author, v, &CloudPfCmponentModel::authorChanged); }
void CloudPfCmponentModel::setComment(const QString &v) { cloudPfStore(this, m_comment, v, &CloudPfCmponentModel::commentChanged); }
void CloudPfCmponentModel::setPayloadPath(const QString &v) { cloudPfStore(this, m_payloadPath, v, &CloudPfCmponentModel::payloadPathChanged); }

void CloudPfCmponentModel::setFileSource(Enums::FileSource value)
{
    // Compared with the source last announced, not with the one fileSource() returns: the getter
    // takes its value from the selected row, and m_notifiedSource only decides whether to signal.
    // Going from one LOCAL component to another therefore emits nothing.
    if (value == m_notifiedSource)
        return;
    m_notifiedSource = value;
    emit fileSourceChanged();
}

void CloudPfCmponentModel::setFileName(const QString &value)
{
    // No comparison here: choosing a component with the same key still emits the signal.
    m_fileName = value;
    emit fileNameChanged(value);
}

void CloudPfCmponentModel::setDevModelID(const QVariantList &value)
{
    if (value == m_devModelID)
        return;
    m_devModelID = value;
    emit devModelIDChanged();
}

Enums::FileSource CloudPfCmponentModel::fileSource() const
{
    return selectedSource();
}

// ---- selection ------------------------------------------------------------------------

void CloudPfCmponentModel::topChosen(const Range *range)
{
    // Sent before the name is updated, so a slot on this signal still reads the previous range
    // name. With a null range that name stays.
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
    // Losing the product also affects the level above: clearAllData puts the range name back to
    // DefaultRangeName.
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
    // Only component values are reset here; range name, product name and device model IDs belong
    // to the levels above and stay.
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
    // Works on a copy, because the setters below emit signals: a slot that changed the rows would
    // leave the pointer dangling halfway through.
    const PfComponentEntry row = *component;
    const auto source = Enums::FileSource(row.fileSource);
    // Every source other than LOCAL and DOWNLOADED is handled as CLOUD, even NONE. No package
    // folder is read for it, so the details that would come from one are emptied.
    if (source != Enums::LOCAL && source != Enums::DOWNLOADED) {
        setComponentName(row.component);
        setFileName(row.key);
        setReadMePath(QString());
        setPayloadPath(QString());
        setAuthor(QString());
        setComment(QString());
        setLastModified(QString());
        setFileSource(Enums::CLOUD);
        setDevModelID(QVariantList());
        return;
    }
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::PartsFinder, source);
    // The order of the two names matters: lists.at(0) is used below as the read-me path and
    // lists.at(1) as the payload path.
    const CloudPackageFolder::Contents found = CloudPackageFolder::read(
        root, row.filePath, {QStringLiteral("SupportFile"), QStringLiteral("PartsFinderFile")});
    setComponentName(row.component);
    setFilePath(row.filePath);
    setAuthor(row.author);
    setComment(row.comment);
    setFileSource(source);
    setFileName(row.key);
    // at() needs an existing element, so the lists are touched only when the folder was found;
    // otherwise the path becomes empty.
    setReadMePath(found.found ? found.lists.at(0) : QString());
    setLastModified(found.lastModified);
    setPayloadPath(found.found ? found.lists.at(1) : QString());
    if (IndexClamp::inside(m_topIndex, int(m_tree.size())))
        setRangeName(m_tree.at(m_topIndex).name);
    // The cloud branch above empties the device model IDs, and setCloudComponentIndex does not
    // pass through setCloudProductIndex. Stepping from a cloud component to a local one of the
    // same product therefore has to restore them here. The index is checked first because at()
    // must not be called outside the list.
    if (IndexClamp::inside(m_middleIndex, int(m_middles.size()))) {
        setProductName(m_middles.at(m_middleIndex).name);
        setDevModelID(CloudVersionModel::splitDeviceModelIds(m_middles.at(m_middleIndex).deviceModelIDs));
    }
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
    // The names must match the current selection before updateRowSource is called at all: with
    // product A selected, an update for product B stops at the comparison. The source is announced
    // only if updateRowSource returns true.
    if (range == m_rangeName && product == m_productName && updateRowSource(component, src))
        setFileSource(src);
}

void CloudPfCmponentModel::updateList()
{
    reloadTree();
}

void CloudPfCmponentModel::clearAllData()
{
    // Goes through the setters rather than the members, so listeners hear of each value that
    // really changes.
    setRangeName(DefaultRangeName);
    setProductName(QString());
    setComponentName(QString());
    setReadMePath(QString());
    setPayloadPath(QString());
    setAuthor(QString());
    setComment(QString());
    setLastModified(QString());
    setDevModelID(QVariantList());
    setFileName(QString());
    setFileSource(Enums::NONE);
}
