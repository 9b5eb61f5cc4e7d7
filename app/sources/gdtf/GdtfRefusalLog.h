#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What one reading of an untrusted description refused, by kind ("refused DMX
// offsets"): each kind counted, with its first few refusals quoted, and logged in one
// line per kind when the reading ends, however it ends. A crafted file of thousands of
// refused entries costs a few lines of bounded length, never a line for each entry.
//
// Local to one reading, on the thread that reads.
class GdtfRefusalLog
{
public:
    // Refusals quoted per kind, each shortened to shownCharacters.
    static constexpr int shownRefusals = 3;
    static constexpr int shownCharacters = 200;

    // where names what is read, as the lines quote it (a description's path).
    explicit GdtfRefusalLog(QString where);
    ~GdtfRefusalLog();
    GdtfRefusalLog(const GdtfRefusalLog &) = delete;
    GdtfRefusalLog &operator=(const GdtfRefusalLog &) = delete;

    // kind is a text of the program's own; what names the refused entry.
    void refuse(const char *kind, const QString &what);
    // count entries of one kind refused at once (a channel's copies on many geometry
    // references), what quoting the first of them.
    void refuse(const char *kind, const QString &what, qint64 count);
    // Each kind refused so far with its count, in the order first refused:
    // "2 refused DMX offsets; 1 refused thumbnails"; empty when none was.
    QString summary() const;

private:
    struct Kind
    {
        const char *name = nullptr;
        qint64 count = 0;
        QStringList shown;
    };
    Kind *find(const char *kind);

    QString m_where;
    // A handful of kinds, in the order they were first refused.
    QList<Kind> m_kinds;
};
