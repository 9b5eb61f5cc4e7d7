#include "library/models/CloudPfCmponentModel.h"

#include "library/models/CloudPackageFolder.h"
#include "library/models/CloudVersionModel.h"
#include "library/models/IndexClamp.h"
#include "utility/LibraryPaths.h"

CloudPfCmponentModel::CloudPfCmponentModel(QObject *parent)
    : CloudPfCmponentModel(PartsFinderListSources::libraryHandler(), parent)
{
}

CloudPfCmponentModel::CloudPfCmponentModel(PartsFinderListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_ranges = m_source ? m_source() : QList<Range>();
    m_rangeIndex = 0;
    m_productIndex = 0;
    rangeStep(0);
    setCloudProductIndex(0, false, false);
}

int CloudPfCmponentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CloudPfCmponentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_rows.size())))
        return QVariant();
    const PfComponentEntry &component = m_rows.at(index.row());
    if (role == ComponentNameRole)
        return component.component;
    if (role == FileSrcRole)
        return QVariant::fromValue(Enums::FileSource(component.fileSource));
    return QVariant();
}

QHash<int, QByteArray> CloudPfCmponentModel::roleNames() const
{
    return {{ComponentNameRole, "ComponentName"}, {FileSrcRole, "FileSrc"}};
}

// ---- properties: stored and announced only when they change -------------------------

namespace {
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
    if (value == m_notifiedSource)
        return;
    m_notifiedSource = value;
    emit fileSourceChanged();
}

void CloudPfCmponentModel::setFileName(const QString &value)
{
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
    return IndexClamp::inside(m_componentIndex, int(m_rows.size()))
        ? Enums::FileSource(m_rows.at(m_componentIndex).fileSource)
        : Enums::NONE;
}

// ---- selection ------------------------------------------------------------------------

void CloudPfCmponentModel::rangeStep(int index)
{
    const int count = int(m_ranges.size());
    m_rangeIndex = IndexClamp::apply(IndexClamp::Rule::C, index, count, m_rangeIndex, false);
    emit cloudRangeIndexChanged();
    if (IndexClamp::inside(m_rangeIndex, count))
        setRangeName(m_ranges.at(m_rangeIndex).name);
}

void CloudPfCmponentModel::setCloudRangeIndex(int index)
{
    m_rangeIndex = index;
    m_productIndex = 0;
    rangeStep(index);
    setCloudProductIndex(0, false, false);
}

void CloudPfCmponentModel::setCloudProductIndex(int index, bool calledFromRefresh, bool isSearchActive)
{
    m_products = IndexClamp::inside(m_rangeIndex, int(m_ranges.size())) ? m_ranges.at(m_rangeIndex).products
                                                                       : QList<PfProductEntry>();
    const int count = int(m_products.size());
    m_productIndex = IndexClamp::apply(IndexClamp::Rule::C, index, count, m_productIndex, false);
    if (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
        m_rows.clear();
        endRemoveRows();
    }
    emit cloudProductIndexChanged();
    if (!IndexClamp::inside(m_productIndex, count)) {
        clearAllData();
        setCloudComponentIndex(-1);
        return;
    }
    const PfProductEntry &product = m_products.at(m_productIndex);
    setProductName(product.name);
    if (!product.components.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(product.components.size()) - 1);
        m_rows = product.components;
        endInsertRows();
    }
    setDevModelID(CloudVersionModel::splitDeviceModelIds(product.deviceModelIDs));
    if (calledFromRefresh && !isSearchActive)
        setCloudComponentIndex(m_componentIndex);
    else
        setCloudComponentIndex(0);
}

void CloudPfCmponentModel::setCloudComponentIndex(int index, bool)
{
    const int count = int(m_rows.size());
    m_componentIndex = IndexClamp::apply(IndexClamp::Rule::C, index, count, m_componentIndex, false);
    emit cloudComponentIndexChanged();
    if (!IndexClamp::inside(m_componentIndex, count)) {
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
    const PfComponentEntry row = m_rows.at(m_componentIndex);
    const auto source = Enums::FileSource(row.fileSource);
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
    if (IndexClamp::inside(m_rangeIndex, int(m_ranges.size())))
        setRangeName(m_ranges.at(m_rangeIndex).name);
    if (IndexClamp::inside(m_productIndex, int(m_products.size()))) {
        setProductName(m_products.at(m_productIndex).name);
        setDevModelID(CloudVersionModel::splitDeviceModelIds(m_products.at(m_productIndex).deviceModelIDs));
    }
}

void CloudPfCmponentModel::refreshCloudComponentView(bool isSearchActive)
{
    m_ranges = m_source ? m_source() : QList<Range>();
    if (isSearchActive) {
        rangeStep(0);
        setCloudProductIndex(0, true, true);
    } else {
        rangeStep(m_rangeIndex);
        setCloudProductIndex(m_productIndex, true, false);
    }
}

void CloudPfCmponentModel::refreshCloudComponentViewAfterPackageCreation(int newRangeIndex, int newProductIndex,
                                                                        int newComponentIndex)
{
    m_rangeIndex = newRangeIndex;
    m_productIndex = newProductIndex;
    m_componentIndex = newComponentIndex;
    m_ranges = m_source ? m_source() : QList<Range>();
    rangeStep(newRangeIndex);
    setCloudProductIndex(newProductIndex, true, false);
}

void CloudPfCmponentModel::updateFileSource(QString range, QString product, QString component, Enums::FileSource src)
{
    if (range != m_rangeName || product != m_productName)
        return;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).component != component)
            continue;
        m_rows[row].fileSource = src;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {FileSrcRole});
        if (row == m_componentIndex)
            setFileSource(src);
        return;
    }
}

void CloudPfCmponentModel::updateList()
{
    m_ranges = m_source ? m_source() : QList<Range>();
}

void CloudPfCmponentModel::clearAllData()
{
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
