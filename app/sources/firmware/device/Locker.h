#pragma once

#include <QObject>

#include <mutex>

// The stop flag of the cable road. The main controller sets it (GUI thread); every
// cable-road worker reads it on each turn of its waits.
//
// Besides the flag it keeps a cancel generation: every stop raises it, and an
// upload remembers the generation it started under. Clearing the flag for the next
// upload therefore does not revive a cancelled one still inside its slot.
// The mutex is a leaf lock: nothing is called while it is held.
class Locker : public QObject
{
    Q_OBJECT
public:
    explicit Locker(QObject *parent = nullptr);

    void setExit(bool exit);
    bool isExit() const;

    // The generation an upload starting now belongs to.
    quint64 generation() const;
    // True when the flag is set or the upload of that generation was cancelled.
    bool isCancelled(quint64 generation) const;

signals:
    // Emitted (outside the lock) each time the flag is set.
    void exitRequested();

private:
    mutable std::mutex m_mutex;
    bool m_exit = false;
    quint64 m_generation = 1;
};
