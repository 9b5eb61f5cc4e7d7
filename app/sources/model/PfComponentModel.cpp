/*
 * Keeps a three-level choice of range, product and component row, and publishes it as text
 * properties. The index setters pass a request to the base model; topChosen, middleChosen and
 * rowChosen turn an outcome into an index signal and the matching texts, with a null pointer
 * standing for no choice at that level. Every property goes through a setter that compares first,
 * so choosing the same entry again emits no text signals.
 */
#include "PfComponentModel.h"

#include "LogMacros.h"

PfComponentModel::PfComponentModel(QObject *parent) : PfComponentModel(PartsFinderListSources::controller(), parent)
{
}

// The source supplies the tree, so the same model can serve any list of ranges. The FileSrc column
// wraps the stored value in Enums::FileSource, so readers of the role get the enum type and not a
// bare number.
PfComponentModel::PfComponentModel(PartsFinderListSource source, QObject *parent)
    : TreeLeafListModel(
          std::move(source),
          {IndexClamp::Rule::C, IndexClamp::Rule::C, IndexClamp::Rule::C, RowSteps::Block, FileSrcRole},
          {{ComponentNameRole, "ComponentName", [](const PfComponentEntry &c) { return QVariant(c.component); }},
           {FileSrcRole, "FileSrc",
            [](const PfComponentEntry &c) { return QVariant::fromValue(Enums::FileSource(c.fileSource)); }}},
          parent)
{
    // Runs in this constructor's body because virtual calls reach this class's overrides only once
    // the base part is complete.
    start();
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
// Each expansion stores the value before it emits, so a slot that reads the property back sees the
// new text. A null and an empty QString compare equal, so clearing an already empty text emits
// nothing.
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

// Without a product all texts fall back to the placeholder, the range name included.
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

// The flag is ignored: chooseRow gets false whatever the caller passes.
void PfComponentModel::setComponentIndex(int index, bool)
{
    chooseRow(index, false);
}

void PfComponentModel::rowChosen(const PfComponentEntry *chosen)
{
    emit componentIndexChanged();
    // Without a row the component texts become empty, not the placeholder, and the range, product
    // and device model texts stay as they are.
    if (!chosen) {
        setComponentName(QString());
        setFilePath(QString());
        setFileName(QString());
        setPayloadType(QString());
        setFileSource(Enums::NONE);
        return;
    }
    // Taken as a copy because the setters below emit signals, and a connected slot could replace
    // the rows the pointer refers to.
    const PfComponentEntry component = *chosen;
    setComponentName(component.component);
    setFilePath(component.filePath);
    setFileSource(Enums::FileSource(component.fileSource));
    setFileName(component.key);
    setPayloadType(component.payloadType);
    // clearAllData may have left placeholders in the range and product texts, so a chosen row sets
    // them again from the current indexes. The checks matter because QList::at must not be given
    // an index outside the list.
    if (IndexClamp::inside(m_topIndex, int(m_tree.size())))
        setRangeName(m_tree.at(m_topIndex).name);
    if (IndexClamp::inside(m_middleIndex, int(m_middles.size()))) {
        setProductName(m_middles.at(m_middleIndex).name);
        setDevModelID(m_middles.at(m_middleIndex).deviceModelIDs);
    }
}

void PfComponentModel::refreshComponentView(bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, isSearchActivate);
    refresh(isSearchActivate);
}

void PfComponentModel::updateList()
{
    reloadTree();
}

void PfComponentModel::updateFileSource(QString range, QString product, QString component, Enums::FileSource src)
{
    LOG_INFO(Q_FUNC_INFO, range, product, component, int(src));
    // The names are compared first, so updateRowSource runs only when the change concerns the
    // range and product now shown. The property follows only when that call returns true.
    if (m_rangeName == range && m_productName == product && updateRowSource(component, src))
        setFileSource(src);
}

// Resets the texts and the file source but leaves the selection indexes alone. Each setter emits
// by itself, so a slot may see old texts beside placeholders until the last one has run.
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
