/*
 * Maps component entries to their two roles and publishes the names that belong to the current
 * selection.
 */
#include "library/models/PartsFinderComponentList.h"

#include "utility/StoreIfChanged.h"

PartsFinderComponentList::PartsFinderComponentList(PartsFinderListSource source, QObject *parent)
    : TreeLeafListModel(
          std::move(source), {.steps = RowSteps::Block, .sourceRole = FileSrcRole},
          {{ComponentNameRole, "ComponentName", [](const PfComponentEntry &c) { return QVariant(c.component); }},
           {FileSrcRole, "FileSrc",
            [](const PfComponentEntry &c) { return QVariant::fromValue(Enums::FileSource(c.fileSource)); }}},
          parent)
{
}

void PartsFinderComponentList::setFileSource(Enums::FileSource value)
{
    storeIfChanged(this, m_notifiedSource, value, &PartsFinderComponentList::fileSourceChanged);
}

const PfProductEntry *PartsFinderComponentList::republishNames()
{
    // An index outside the tree leaves the range name as it was, and the product is still looked
    // up.
    if (IndexClamp::inside(m_topIndex, int(m_tree.size())))
        writeProperty("rangeName", m_tree.at(m_topIndex).name);
    if (!IndexClamp::inside(m_middleIndex, int(m_middles.size())))
        return nullptr;
    writeProperty("productName", m_middles.at(m_middleIndex).name);
    // Points into m_middles, so the result must not be held across a change to that list.
    return &m_middles.at(m_middleIndex);
}
