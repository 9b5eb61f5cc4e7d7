#include "utility/QVSettings.h"

#include <QSettings>

#include "platform/ThemeProbe.h"

const char *const QVSettings::OrganisationName = "Pellam";
const char *const QVSettings::ApplicationName = "Kordane";


QVSettings::QVSettings(QObject *parent)
    : QObject(parent)
{
}

void QVSettings::setValue(const QString &key, const QVariant &value)
{
    QSettings store(QString::fromLatin1(OrganisationName), QString::fromLatin1(ApplicationName));
    store.setValue(key, value);
}

QVariant QVSettings::value(const QString &key, const QVariant &defaultValue) const
{
    QSettings store(QString::fromLatin1(OrganisationName), QString::fromLatin1(ApplicationName));
    return store.value(key, defaultValue);
}

QVariant QVSettings::value(const QString &key) const
{
    return value(key, QVariant());
}

void QVSettings::remove(const QString &key)
{
    QSettings store(QString::fromLatin1(OrganisationName), QString::fromLatin1(ApplicationName));
    store.remove(key);
}

bool QVSettings::contains(const QString &key) const
{
    QSettings store(QString::fromLatin1(OrganisationName), QString::fromLatin1(ApplicationName));
    return store.contains(key);
}

void QVSettings::clear()
{
    QSettings store(QString::fromLatin1(OrganisationName), QString::fromLatin1(ApplicationName));
    store.clear();
}

QString QVSettings::getTheme() const
{
    // A missing answer reads as 1, the light theme.
    const QVariant answer = ThemeProbe::current().appsUseLightTheme();
    const int lightTheme = answer.isValid() ? answer.toInt() : 1;
    return lightTheme != 0 ? QStringLiteral("Light") : QStringLiteral("Dark");
}

QString QVSettings::getLastCompiledDateTime() const
{
    return QStringLiteral(" ") + QLatin1String(__DATE__) + QStringLiteral(" ") + QLatin1String(__TIME__);
}
