#pragma once

#include <array>

#include <QSet>
#include <QString>
#include <QStringList>

// What one cloud sync run did, library by library: how many of the packages it set
// out to fetch were brought in, which failed and which the run never reached. A run
// that does not complete ends with these lines under its own text, so that a library
// cut part-way never reads as done, and a failure early in the run is still named when
// the run ends; the log gets the same lines with every name.
//
// Threads: the cloud worker's only.
class SyncRunOutcome
{
public:
    static constexpr int Libraries = 4;
    // How many names of one kind the end text carries before "and N more".
    static constexpr int NamedAtMost = 5;

    // names: the libraries' status names, in the worker's library order.
    explicit SyncRunOutcome(const std::array<QString, Libraries> &names);

    // A new run: nothing reached yet. A run for some packages of one library (a manual
    // download) speaks only of the libraries it reached.
    void clear(bool wholeRun = true);
    // The library's list was taken in; these are the packages the run sets out to fetch.
    void fetching(int library, const QStringList &keys);
    // One more package to fetch in a library already being fetched.
    void added(int library, const QString &key);
    // The library's list could not be taken in: nothing of it is fetched in this run.
    void listFailed(int library);
    void broughtIn(int library, const QString &key);
    void failed(int library, const QString &key);

    // Whether the run reached any library's list.
    bool anyReached() const;
    // One line per library, in library order. notReached: per library, the keys still
    // waiting when the run ended (a key already counted as brought in or failed is
    // left out). namedAtMost < 0 names every key.
    QStringList lines(const std::array<QStringList, Libraries> &notReached, int namedAtMost) const;

private:
    enum class Reach { NotReached, ListFailed, Fetching };
    // Keys in the order they came, with a set to look them up in (libraries hold
    // thousands of packages).
    struct Keys {
        QStringList order;
        QSet<QString> set;
        bool add(const QString &key);
        bool remove(const QString &key);
        bool contains(const QString &key) const { return set.contains(key); }
    };
    struct Library {
        Reach reach = Reach::NotReached;
        Keys toFetch;
        Keys broughtIn;
        Keys failed;
    };
    static QString named(const QStringList &keys, int namedAtMost);

    std::array<QString, Libraries> m_names;
    std::array<Library, Libraries> m_libraries;
    bool m_wholeRun = true;
};
