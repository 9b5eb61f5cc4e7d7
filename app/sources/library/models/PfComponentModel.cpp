#include "library/models/PfComponentModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"

PfComponentModel::PfComponentModel(QObject *parent) : PfComponentModel(PartsFinderListSources::controller(), parent)
{
}

PfComponentModel::PfComponentModel(PartsFinderListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_ranges = sourceList();
    m_rangeIndex = 0;
    applyRangeStep(0);
    setProductIndex(m_productIndex, false, false);
}

int PfComponentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_components.size());
}

QVariant PfComponentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_components.size())))
        return QVariant();
    const PfComponentEntry &component = m_components.at(index.row());
    switch (role) {
    case ComponentNameRole:
        return component.component;
    case FileSrcRole:
        return QVariant::fromValue(Enums::FileSource(component.fileSource));
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> PfComponentModel::roleNames() const
{
    return {{ComponentNameRole, "ComponentName"}, {FileSrcRole, "FileSrc"}};
}

// ---- properties: a signal only when the value changes --------------------------------------

#define PF_COMPONENT_SETTER(Setter, member, signal)                                                                    \
    void PfComponentModel::Setter(const QString &value)                                                                \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit signal();                                                                                                 \
    }
PF_COMPONENT_SETTER(setRangeName, m_rangeName, rangeNameChanged)
PF_COMPONENT_SETTER(setProductName, m_productName, productNameChanged)
PF_COMPONENT_SETTER(setComponentName, m_componentName, componentNameChanged)
PF_COMPONENT_SETTER(setDevModelID, m_devModelID, devModelIDChanged)
PF_COMPONENT_SETTER(setFilePath, m_filePath, filePathChanged)
PF_COMPONENT_SETTER(setFileName, m_fileName, fileNameChanged)
PF_COMPONENT_SETTER(setPayloadType, m_payloadType, payloadTypeChanged)
#undef PF_COMPONENT_SETTER

void PfComponentModel::setFileSource(Enums::FileSource value)
{
    if (m_fileSource == value)
        return;
    m_fileSource = value;
    emit fileSourceChanged();
}

// ---- selection ---------------------------------------------------------------------------------

void PfComponentModel::applyRangeStep(int value)
{
    const int count = int(m_ranges.size());
    m_rangeIndex = IndexClamp::repair(value, count, m_rangeIndex);
    emit rangeIndexChanged();
    if (IndexClamp::inside(m_rangeIndex, count))
        setRangeName(m_ranges.at(m_rangeIndex).name);
}

void PfComponentModel::setRangeIndex(int index, bool isSearchActive)
{
    Q_UNUSED(isSearchActive)
    LOG_INFO(Q_FUNC_INFO, index);
    // The stored value is what the rule repairs: a fresh choice of range.
    m_rangeIndex = index;
    m_productIndex = 0;
    applyRangeStep(index);
    setProductIndex(m_productIndex, false, false);
}

void PfComponentModel::setProductIndex(int index, bool calledFromRefresh, bool isSearchActive)
{
    m_products.clear();
    if (IndexClamp::inside(m_rangeIndex, int(m_ranges.size())))
        m_products = m_ranges.at(m_rangeIndex).products;
    const int count = int(m_products.size());
    m_productIndex = IndexClamp::repair(index, count, m_productIndex);
    if (!m_components.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_components.size()) - 1);
        m_components.clear();
        endRemoveRows();
    }
    emit productIndexChanged();
    if (!IndexClamp::inside(m_productIndex, count)) {
        clearAllData();
        setComponentIndex(-1, isSearchActive);
        return;
    }
    const PfProductEntry &product = m_products.at(m_productIndex);
    setProductName(product.name);
    if (!product.components.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(product.components.size()) - 1);
        m_components = product.components;
        endInsertRows();
    }
    setDevModelID(product.deviceModelIDs);
    setComponentIndex(calledFromRefresh && !isSearchActive ? m_componentIndex : 0);
}

void PfComponentModel::setComponentIndex(int index, bool isSearchActive)
{
    Q_UNUSED(isSearchActive)
    const int count = int(m_components.size());
    m_componentIndex = IndexClamp::repair(index, count, m_componentIndex);
    emit componentIndexChanged();
    if (!IndexClamp::inside(m_componentIndex, count)) {
        setComponentName(QString());
        setFilePath(QString());
        setFileName(QString());
        setPayloadType(QString());
        setFileSource(Enums::NONE);
        return;
    }
    const PfComponentEntry component = m_components.at(m_componentIndex);
    setComponentName(component.component);
    setFilePath(component.filePath);
    setFileSource(Enums::FileSource(component.fileSource));
    setFileName(component.key);
    setPayloadType(component.payloadType);
    if (IndexClamp::inside(m_rangeIndex, int(m_ranges.size())))
        setRangeName(m_ranges.at(m_rangeIndex).name);
    if (IndexClamp::inside(m_productIndex, int(m_products.size()))) {
        setProductName(m_products.at(m_productIndex).name);
        setDevModelID(m_products.at(m_productIndex).deviceModelIDs);
    }
}

void PfComponentModel::refreshComponentView(bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, isSearchActivate);
    m_ranges = sourceList();
    if (isSearchActivate) {
        applyRangeStep(0);
        setProductIndex(0, true, true);
    } else {
        applyRangeStep(m_rangeIndex);
        setProductIndex(m_productIndex, true, false);
    }
}

void PfComponentModel::updateList()
{
    m_ranges = sourceList();
}

void PfComponentModel::updateFileSource(QString range, QString product, QString component, Enums::FileSource src)
{
    LOG_INFO(Q_FUNC_INFO, range, product, component, int(src));
    if (m_rangeName != range || m_productName != product)
        return;
    for (int row = 0; row < m_components.size(); ++row) {
        if (m_components.at(row).component != component)
            continue;
        m_components[row].fileSource = src;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {FileSrcRole});
        if (row == m_componentIndex)
            setFileSource(src);
        return;
    }
}

void PfComponentModel::clearAllData()
{
    setRangeName(PlaceholderText);
    setProductName(PlaceholderText);
    setComponentName(PlaceholderText);
    setDevModelID(PlaceholderText);
    setFilePath(PlaceholderText);
    setFileName(PlaceholderText);
    setPayloadType(PlaceholderText);
    setFileSource(Enums::NONE);
}
