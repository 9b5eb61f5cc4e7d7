#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The per-user settings store of organisation "Pellam" and application "Kordane",
// as the QML pages use it. Every call opens the store afresh and closes it again,
// so a value written by any other holder of the store is seen at once.
class QVSettings : public QObject
{
    Q_OBJECT
public:
    explicit QVSettings(QObject *parent = nullptr);

    Q_INVOKABLE void setValue(const QString &key, const QVariant &value);
    Q_INVOKABLE QVariant value(const QString &key, const QVariant &defaultValue) const;
    Q_INVOKABLE QVariant value(const QString &key) const;
    Q_INVOKABLE void remove(const QString &key);
    Q_INVOKABLE bool contains(const QString &key) const;
    Q_INVOKABLE void clear();

    // "Light" or "Dark": what the desktop asks applications for (a missing answer
    // counts as light).
    Q_INVOKABLE QString getTheme() const;
    // A blank, the build date as the compiler prints it ("Sep  5 2026"), a blank
    // and the build time ("19:13:02").
    Q_INVOKABLE QString getLastCompiledDateTime() const;

    static const char *const OrganisationName;
    static const char *const ApplicationName;
};
