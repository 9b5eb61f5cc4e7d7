#pragma once

#include "library/models/LibraryTreeLevels.h"
#include "library/models/TreeListModel.h"

// The middle list of a library tree (the fixtures of a series, the products of a
// range): its own copy of the tree, the chosen top entry and the chosen row, each
// corrected by the list's clamp rule for its level. Choosing the top entry whose rows
// are shown again updates the rows in place (the list's merge); any other top entry
// replaces them. The concrete list announces the row choice. GUI thread only.
template<typename Top>
class TreeMiddleListModel : public TreeListModel<Top, typename LibraryTreeLevels<Top>::Middle>
{
    using Levels = LibraryTreeLevels<Top>;
    using Middle = typename Levels::Middle;
    using Base = TreeListModel<Top, Middle>;

protected:
    using Base::Base;

    // The top entry and the row the list selects next: the concrete list's own
    // setters, with their checks and conversions.
    virtual void topRequested(int requested, bool calledFromRefresh, bool isSearchActivate) = 0;
    virtual void rowRequested(int requested, bool keep) = 0;
    // The top index is final and the rows are not yet updated.
    virtual void topSettled() {}
    // The rows for a newly chosen top entry.
    virtual QList<Middle> middlesOf(int top) const
    {
        const Top *entry = this->topAt(top);
        return entry ? Levels::middles(*entry) : QList<Middle>();
    }

    void selectTop(int requested, bool calledFromRefresh, bool isSearchActivate)
    {
        const TreeListRules &rules = this->m_rules;
        const Top *shown = this->topAt(m_topIndex);
        // In place only over the rows of that very entry: after a package was created
        // the stored index may name another one.
        const bool inPlace = shown && requested == m_topIndex && (rules.mergeWhileSearching || !isSearchActivate)
            && shown->name == m_rowsTop;
        if (!inPlace)
            m_topIndex = IndexClamp::apply(rules.top, requested, int(this->m_tree.size()), m_topIndex, isSearchActivate);
        topSettled();
        if (inPlace) {
            this->mergeRows(Levels::middles(*shown), rules.merge, &Levels::sameMiddle);
        } else {
            this->replaceRows(middlesOf(m_topIndex));
            const Top *chosen = this->topAt(m_topIndex);
            m_rowsTop = chosen ? chosen->name : QString();
        }
        const bool keepRow = calledFromRefresh && !isSearchActivate;
        rowRequested(keepRow ? m_index : 0, !keepRow);
    }

    // Stores the corrected row index; the row it names, or null.
    const Middle *chooseRow(int requested, bool keep)
    {
        m_index = IndexClamp::apply(this->m_rules.middle, requested, this->rows(), m_index, keep);
        return this->rowAt(m_index);
    }

    void refresh(bool isSearchActivate)
    {
        this->reloadTree();
        topRequested(isSearchActivate ? 0 : m_topIndex, true, isSearchActivate);
    }

    void refreshAfterPackageCreation(int newTopIndex, int newIndex)
    {
        m_topIndex = newTopIndex;
        m_index = newIndex;
        refresh(false);
    }

    QString m_rowsTop;  // the top entry whose rows are shown
    int m_topIndex = -1;
    int m_index = -1;
};
