#include "library/models/PfComponentModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"
#include "utility/StoreIfChanged.h"

PfComponentModel::PfComponentModel(QObject *parent) : PfComponentModel(PartsFinderListSources::controller(), parent)
{
}

PfComponentModel::PfComponentModel(PartsFinderListSource source, QObject *parent)
    : PartsFinderComponentList(std::move(source), parent)
{
    start();
}

// ---- properties: a signal only when the value changes --------------------------------------

void PfComponentModel::setDevModelID(const QString &value)
{
    storeIfChanged(this, m_devModelID, value, &PfComponentModel::devModelIDChanged);
}

void PfComponentModel::setFileName(const QString &value)
{
    storeIfChanged(this, m_fileName, value, &PfComponentModel::fileNameChanged);
}

void PfComponentModel::setPayloadType(const QString &value)
{
    storeIfChanged(this, m_payloadType, value, &PfComponentModel::payloadTypeChanged);
}

// ---- selection ---------------------------------------------------------------------------------

void PfComponentModel::topChosen(const Range *range)
{
    emit rangeIndexChanged();
    if (range)
        setRangeName(range->name);
}

void PfComponentModel::setRangeIndex(int index, bool)
{
    LOG_INFO(Q_FUNC_INFO, index);
    selectTop(index);
}

void PfComponentModel::setProductIndex(int index, bool calledFromRefresh, bool isSearchActive)
{
    selectMiddle(index, calledFromRefresh, isSearchActive);
}

void PfComponentModel::middleChosen(const PfProductEntry *product)
{
    emit productIndexChanged();
    if (!product) {
        clearAllData();
        return;
    }
    setProductName(product->name);
    setDevModelID(product->deviceModelIDs);
}

void PfComponentModel::setComponentIndex(int index, bool)
{
    chooseRow(index, false);
}

void PfComponentModel::rowChosen(const PfComponentEntry *chosen)
{
    emit componentIndexChanged();
    if (!chosen) {
        setComponentName(QString());
        setFilePath(QString());
        setFileName(QString());
        setPayloadType(QString());
        setFileSource(Enums::NONE);
        return;
    }
    const PfComponentEntry component = *chosen;
    setComponentName(component.component);
    setFilePath(component.filePath);
    setFileSource(Enums::FileSource(component.fileSource));
    setFileName(component.key);
    setPayloadType(component.payloadType);
    if (const PfProductEntry *product = republishNames())
        setDevModelID(product->deviceModelIDs);
}

void PfComponentModel::refreshComponentView(bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, isSearchActivate);
    refresh(isSearchActivate);
}

void PfComponentModel::updateFileSource(QString range, QString product, QString component, Enums::FileSource src)
{
    LOG_INFO(Q_FUNC_INFO, range, product, component, int(src));
    if (updateSelectedSource(range, product, component, src))
        setFileSource(src);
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
