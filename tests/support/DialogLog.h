#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// Every dialog tuple (title, msg, msg1, prog) an upload sends, in order, from
// whatever thread; waits run the caller's event loop.
class DialogLog
{
public:
    struct Dialog
    {
        QString title, msg, msg1;
        int prog = 0;
    };

    void add(const QString &title, const QString &msg, const QString &msg1, int prog);
    QList<Dialog> items() const;
    QStringList titles() const;
    // The msg of every tuple with this title, in order.
    QStringList messages(const QString &title) const;
    int count(const QString &title) const;
    // Until `n` tuples with this title arrived, at most `ms`.
    bool waitFor(const QString &title, int n = 1, int ms = 30000) const;
    Dialog last(const QString &title) const;

    // What the firmware page answers to a prompt that carries on with the upload
    // (empty: no answer).
    static QString pageAnswer(const QString &title);

private:
    mutable QMutex m_mutex;
    QList<Dialog> m_items;
};
