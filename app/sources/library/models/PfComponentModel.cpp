#include "library/models/PfComponentModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"

PfComponentModel::PfComponentModel(QObject *parent) : PfComponentModel(PartsFinderListSources::controller(), parent)
{
}

PfComponentModel::PfComponentModel(PartsFinderListSource source, QObject *parent)
    : PartsFinderComponentList(std::move(source), parent)
{
    start();
}

// ---- selection ---------------------------------------------------------------------------------

void PfComponentModel::topChosen(const Range *range)
{
    emit rangeIndexChanged();
    if (range)
        writeProperty("rangeName", range->name);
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
    writeProperty("productName", product->name);
    writeProperty("devModelID", product->deviceModelIDs);
}

void PfComponentModel::setComponentIndex(int index, bool)
{
    chooseRow(index, false);
}

void PfComponentModel::rowChosen(const PfComponentEntry *chosen)
{
    emit componentIndexChanged();
    if (!chosen) {
        writeProperty("componentName", QString());
        writeProperty("filePath", QString());
        writeProperty("fileName", QString());
        writeProperty("payloadType", QString());
        setFileSource(Enums::NONE);
        return;
    }
    const PfComponentEntry component = *chosen;
    writeProperty("componentName", component.component);
    writeProperty("filePath", component.filePath);
    setFileSource(Enums::FileSource(component.fileSource));
    writeProperty("fileName", component.key);
    writeProperty("payloadType", component.payloadType);
    if (const PfProductEntry *product = republishNames())
        writeProperty("devModelID", product->deviceModelIDs);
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
    writeProperty("rangeName", PlaceholderText);
    writeProperty("productName", PlaceholderText);
    writeProperty("componentName", PlaceholderText);
    writeProperty("devModelID", PlaceholderText);
    writeProperty("filePath", PlaceholderText);
    writeProperty("fileName", PlaceholderText);
    writeProperty("payloadType", PlaceholderText);
    setFileSource(Enums::NONE);
}
