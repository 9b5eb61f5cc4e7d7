#pragma once

#include "library/models/TreeListModel.h"

// The top list of a library tree (series, ranges): its own copy of the tree's top
// entries, taken at construction and on every reload, and its own selection, corrected
// by the list's clamp rule for the top level. The concrete list announces the selection.
template<typename Top>
class TreeTopListModel : public TreeListModel<Top, Top>
{
protected:
    using typename TreeListModel<Top, Top>::Source;

    TreeTopListModel(Source source, TreeListRules rules, QList<typename ListRowsModel<Top>::Column> columns,
                     QObject *parent)
        : TreeListModel<Top, Top>(std::move(source), rules, std::move(columns), parent)
    {
        this->m_rows = this->m_tree;
    }

    void reload()
    {
        this->reloadTree();
        this->replaceRows(this->m_tree);
    }
    // Stores the corrected index; the row it names, or null.
    const Top *choose(int requested, bool keep)
    {
        m_index = IndexClamp::apply(this->m_rules.top, requested, this->rows(), m_index, keep);
        return this->rowAt(m_index);
    }

    int m_index = -1;
};
