#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "utility/FolderFileCopy.h"

// The list of user files the configuration pages show with marks (settings templates,
// stand-alone shows): a plain click marks one entry, or unmarks the marked entry clicked last;
// Ctrl adds or toggles; Shift always marks. The mark count and the one marked entry
// follow the marks, so a deleted or unmarked file never stays "selected". `Entry`
// holds at least `QString fileName` and `bool selected`. GUI thread only.
template <typename Entry>
class MarkedFileList
{
public:
    int size() const { return int(m_entries.size()); }
    const Entry &at(int row) const { return m_entries[row]; }
    // An entry's own fields (never its file name or mark).
    Entry &entry(int row) { return m_entries[row]; }
    const QList<Entry> &entries() const { return m_entries; }
    QSet<QString> fileNames() const
    {
        QSet<QString> names;
        for (const Entry &e : m_entries)
            names.insert(e.fileName);
        return names;
    }
    void append(const Entry &entry) { m_entries.append(entry); }

    // Entries whose file is not in `present` leave the list; how many left. One pass
    // over the list however many leave (a folder of thousands may lose most of them);
    // the last clicked entry stays the last clicked while it stays.
    int dropMissing(const QSet<QString> &present)
    {
        qsizetype kept = 0;
        int lastClicked = -1;
        for (qsizetype row = 0; row < m_entries.size(); ++row) {
            if (!present.contains(m_entries[row].fileName))
                continue;
            if (row == m_lastClicked)
                lastClicked = int(kept);
            if (kept != row)
                m_entries[kept] = std::move(m_entries[row]);
            ++kept;
        }
        const int dropped = int(m_entries.size() - kept);
        if (dropped > 0)
            m_entries.erase(m_entries.begin() + kept, m_entries.end());
        m_lastClicked = lastClicked;
        return dropped;
    }

    // A click on `row` with the keys held; whether `row` is marked afterwards.
    bool select(bool isCtrl, bool isShift, int row)
    {
        if (row < 0 || row >= m_entries.size())
            return false;
        Entry &clicked = m_entries[row];
        // A second click unmarks only an entry still marked: after the marks were
        // cleared (Escape, the list losing the focus, a fixture ticked), a click on the
        // entry clicked last marks it again instead of doing nothing.
        const bool wasMarked = clicked.selected;
        if (!isCtrl && !isShift)
            deselectAll();
        clicked.selected = isShift || (isCtrl ? !wasMarked : !(wasMarked && m_lastClicked == row));
        m_lastClicked = clicked.selected ? row : -1;
        return clicked.selected;
    }
    void deselectAll()
    {
        for (Entry &e : m_entries)
            e.selected = false;
    }
    int selectionCount() const
    {
        return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry &e) { return e.selected; }));
    }
    QList<bool> selectedFlags() const
    {
        QList<bool> flags;
        for (const Entry &e : m_entries)
            flags.append(e.selected);
        return flags;
    }
    // The one marked entry; none unless exactly one is marked.
    const Entry *onlySelected() const
    {
        if (selectionCount() != 1)
            return nullptr;
        return &*std::find_if(m_entries.cbegin(), m_entries.cend(), [](const Entry &e) { return e.selected; });
    }
    int lastClicked() const { return m_lastClicked; }

    // Deletes a marked entry's file of `folder`: 0 failure (the file stays, the entry
    // too), 1 deleted (also when it was already gone: the entry leaves), 2 not marked.
    int remove(const QString &folder, int row)
    {
        if (row < 0 || row >= m_entries.size())
            return 0;
        if (!m_entries[row].selected)
            return 2;
        if (!FolderFileCopy::remove(folder, m_entries[row].fileName))
            return 0;
        removeAt(row);
        return 1;
    }
    // Copies the marked entries' files into `targetFolder` (FolderFileCopy's results;
    // none marked: 0); the file names left alone are kept in skippedExports(), the ones
    // not exported, with why, in failedExports().
    int exportSelected(const QString &folder, const QString &targetFolder, bool overwrite,
                       FolderFileCopy::ExportTrace trace = FolderFileCopy::ExportTrace::Outcomes)
    {
        m_skippedExports.clear();
        m_failedExports.clear();
        QStringList marked;
        for (const Entry &e : m_entries) {
            if (e.selected)
                marked.append(e.fileName);
        }
        return FolderFileCopy::exportFiles(folder, marked, targetFolder, overwrite, trace, &m_skippedExports,
                                           &m_failedExports);
    }
    QStringList skippedExports() const { return m_skippedExports; }
    QStringList failedExports() const { return m_failedExports; }
    // Copies files into `folder`; the ones left alone are kept in skippedImports(), the
    // ones not imported, with why, in failedImports().
    int importFiles(const QString &folder, const QStringList &files, bool overwrite)
    {
        m_skippedImports.clear();
        m_failedImports.clear();
        return FolderFileCopy::importFiles(folder, files, overwrite, &m_skippedImports, &m_failedImports);
    }
    QStringList skippedImports() const { return m_skippedImports; }
    QStringList failedImports() const { return m_failedImports; }

private:
    void removeAt(int row)
    {
        m_entries.removeAt(row);
        if (m_lastClicked == row)
            m_lastClicked = -1;
        else if (m_lastClicked > row)
            --m_lastClicked;
    }

    QList<Entry> m_entries;
    int m_lastClicked = -1;
    QStringList m_skippedImports;
    QStringList m_failedImports;
    QStringList m_skippedExports;
    QStringList m_failedExports;
};
