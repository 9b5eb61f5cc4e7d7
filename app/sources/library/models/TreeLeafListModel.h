#pragma once

#include "library/models/LibraryTreeLevels.h"
#include "library/models/TreeListModel.h"
#include "utility/Enums.h"

// The package list of a library tree (the versions of a fixture, the components of a
// product): its own copy of the tree, the chosen top and middle entries and the chosen
// row, each corrected by the list's clamp rule for its level. Choosing a middle entry
// replaces the rows. The concrete list announces each choice and fills its details.
// GUI thread only.
template<typename Top>
class TreeLeafListModel : public TreeListModel<Top, typename LibraryTreeLevels<Top>::Leaf>
{
    using Levels = LibraryTreeLevels<Top>;
    using Middle = typename Levels::Middle;
    using Leaf = typename Levels::Leaf;
    using Base = TreeListModel<Top, Leaf>;

protected:
    using Base::Base;

    // Each level announces its corrected index; null where it names no entry.
    virtual void topChosen(const Top *top) = 0;
    virtual void middleChosen(const Middle *middle) = 0;
    virtual void rowChosen(const Leaf *row) = 0;

    // The first row of the first entry of the first top entry.
    void start()
    {
        m_topIndex = 0;
        m_middleIndex = 0;
        stepTop(0, false);
        selectMiddle(0, false, false);
    }

    void stepTop(int requested, bool keep)
    {
        m_topIndex = IndexClamp::apply(this->m_rules.top, requested, int(this->m_tree.size()), m_topIndex, keep);
        topChosen(this->topAt(m_topIndex));
    }

    // A fresh choice of top entry: the stored value is what the rule corrects.
    void selectTop(int index)
    {
        m_topIndex = index;
        m_middleIndex = 0;
        stepTop(index, false);
        selectMiddle(0, false, false);
    }

    void selectMiddle(int index, bool calledFromRefresh, bool isSearchActivate)
    {
        const Top *top = this->topAt(m_topIndex);
        m_middles = top ? Levels::middles(*top) : QList<Middle>();
        const int count = int(m_middles.size());
        m_middleIndex = IndexClamp::apply(this->m_rules.middle, index, count, m_middleIndex, isSearchActivate);
        this->clearRows();
        const Middle *middle = IndexClamp::inside(m_middleIndex, count) ? &m_middles.at(m_middleIndex) : nullptr;
        middleChosen(middle);
        if (middle)
            this->fillRows(Levels::leaves(*middle));
        chooseRow(calledFromRefresh && !isSearchActivate ? m_index : 0, isSearchActivate);
    }

    void chooseRow(int requested, bool keep)
    {
        m_index = IndexClamp::apply(this->m_rules.row, requested, this->rows(), m_index, keep);
        rowChosen(this->rowAt(m_index));
    }

    // The selected row's file source; NONE when no row is selected.
    Enums::FileSource selectedSource() const
    {
        const Leaf *row = this->rowAt(m_index);
        return row ? Enums::FileSource(row->fileSource) : Enums::NONE;
    }

    void refresh(bool isSearchActivate)
    {
        this->reloadTree();
        if (isSearchActivate) {
            stepTop(0, true);
            selectMiddle(0, true, true);
        } else {
            stepTop(m_topIndex, false);
            selectMiddle(m_middleIndex, true, false);
        }
    }

    void refreshAfterPackageCreation(int newTopIndex, int newMiddleIndex, int newIndex)
    {
        m_topIndex = newTopIndex;
        m_middleIndex = newMiddleIndex;
        m_index = newIndex;
        refresh(false);
    }

    // Gives the row named name its new file source; true when that row is the
    // selected one (the concrete list then announces it).
    bool updateRowSource(const QString &name, Enums::FileSource source)
    {
        for (int row = 0; row < this->rows(); ++row) {
            if (Levels::leafName(this->m_rows.at(row)) != name)
                continue;
            this->m_rows[row].fileSource = source;
            const QModelIndex changed = this->index(row);
            emit this->dataChanged(changed, changed, {this->m_rules.sourceRole});
            return row == m_index;
        }
        return false;
    }

    QList<Middle> m_middles;
    int m_topIndex = -1;
    int m_middleIndex = 0;
    int m_index = -1;
};
