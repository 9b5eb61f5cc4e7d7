#pragma once

#include <QJsonObject>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

// Picks, of all firmware package keys of a list, the newest version per fixture model
// (the part between the first and second "_"). Versions compare in the one version
// order of the program, which does not depend on the locale. One per use.
class latestVersionResolver : public QObject
{
    Q_OBJECT
public:
    latestVersionResolver();
    // One key per model, in no particular order; keys that are not firmware package
    // keys are skipped. Ties keep the smaller key.
    QStringList resolveLatest(const QJsonObject &list) const;

private:
    QRegularExpression m_pattern;
};
