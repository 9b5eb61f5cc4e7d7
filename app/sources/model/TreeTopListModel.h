#pragma once

#include <functional>
#include <utility>

#include "ListRowsModel.h"

// The top list of a library tree (series, ranges): its own copy of the tree's top
// entries, taken at construction and on every reload, and its own selection, corrected
// by the list's clamp rule. The concrete list announces the selection.
template<typename Top>
class TreeTopListModel : public ListRowsModel<Top>
{
public:
    using Source = std::function<QList<Top>()>;

protected:
    TreeTopListModel(Source source, IndexClamp::Rule rule, QList<typename ListRowsModel<Top>::Column> columns,
                     RowSteps steps, QObject *parent)
        : ListRowsModel<Top>(std::move(columns), steps, parent), m_source(std::move(source)), m_rule(rule)
    {
        this->m_rows = fetch();
    }

    QList<Top> fetch() const { return m_source ? m_source() : QList<Top>(); }
    void reload() { this->replaceRows(fetch()); }
    // Stores the corrected index; the row it names, or null.
    const Top *choose(int requested, bool keep)
    {
        m_index = IndexClamp::apply(m_rule, requested, this->rows(), m_index, keep);
        return this->rowAt(m_index);
    }

    Source m_source;
    IndexClamp::Rule m_rule;
    int m_index = -1;
};
