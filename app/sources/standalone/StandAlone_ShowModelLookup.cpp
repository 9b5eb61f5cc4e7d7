#include "standalone/StandAlone_ShowModelLookup.h"

#include <algorithm>

void StandAlone_ShowModelLookup::apply(StandAlone_ShowFixture &fixture, const QList<RDM_ConfigParameters> &rows,
                                       const ModeLabelMap &modeLabels)
{
    bool found = false;
    for (const RDM_ConfigParameters &row : rows) {
        if (row.deviceModelId.value != fixture.deviceModelId)
            continue;
        found = true;
        fixture.modelName = row.modelText();
        fixture.modeDescriptions.clear();
        const PersonalityInfo &p = row.personality.value;
        const qsizetype n = std::min(p.descriptions.size(), p.footprints.size());
        for (qsizetype m = 0; m < n; ++m) {
            fixture.modeDescriptions.append(
                QStringLiteral("%1: %2").arg(m + 1).arg(p.descriptions.at(m) + QLatin1Char(' ')
                                                        + QString::number(p.footprints.at(m)) + QStringLiteral("ch")));
        }
    }
    if (found)
        return;
    const QString digits = QString::number(fixture.deviceModelId, 16).toUpper();
    QStringList keys{QStringLiteral("0X") + digits};
    if (digits.size() % 2 == 1)
        keys.append(QStringLiteral("0X0") + digits);
    for (const QString &key : keys) {
        const auto it = modeLabels.constFind(key);
        if (it != modeLabels.constEnd()) {
            fixture.modelName = it->first;
            fixture.modeDescriptions = it->second;
            return;
        }
    }
    fixture.modelName = kUnknown;
    fixture.modeDescriptions = QStringList{kUnknown};
}
