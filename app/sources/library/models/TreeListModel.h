#pragma once

#include <functional>
#include <utility>

#include "library/models/TreeListRules.h"

// One list of a library tree: its own copy of the tree, taken from its source at
// construction and on every reload, and the rules it follows, with the rows of its
// level. The level templates (top, middle, package rows) build on it.
template<typename Top, typename Row>
class TreeListModel : public ListRowsModel<Row>
{
public:
    using Source = std::function<QList<Top>()>;

protected:
    TreeListModel(Source source, TreeListRules rules, QList<typename ListRowsModel<Row>::Column> columns,
                  QObject *parent)
        : ListRowsModel<Row>(std::move(columns), rules.steps, parent), m_source(std::move(source)), m_rules(rules)
    {
        m_tree = fetch();
    }

    QList<Top> fetch() const { return m_source ? m_source() : QList<Top>(); }
    void reloadTree() { m_tree = fetch(); }
    // The top entry at index, or null where index names none.
    const Top *topAt(int index) const
    {
        return IndexClamp::inside(index, int(m_tree.size())) ? &m_tree.at(index) : nullptr;
    }

    Source m_source;
    TreeListRules m_rules;
    QList<Top> m_tree;
};
