/*
 * Gives show fixtures the model name and mode texts to display. Both entry points first find the
 * last discovered row of the fixture's model and then hand over to one shared naming function, so
 * a single fixture and a whole show are named by the same rules. The whole-show path adds two hash
 * tables, one of rows and one of finished names, to avoid repeated searches.
 */
#include "standalone/StandAlone_ShowModelLookup.h"

#include <QHash>

#include <algorithm>

namespace StandAlone_ShowModelLookupDetail {
// Names the fixture from `row` (the last discovered fixture of its model) when there
// is one, else from the mode labels, else as unknown.
void name(StandAlone_ShowFixture &fixture, const RDM_ConfigParameters *row,
          const StandAlone_ShowModelLookup::ModeLabelMap &modeLabels)
{
    if (row) {
        fixture.modelName = row->modelText();
        fixture.modeDescriptions.clear();
        const PersonalityInfo &p = row->personality.value;
        // A mode needs both a description and a footprint: with 3 descriptions and 2 footprints,
        // two texts are made.
        const qsizetype n = std::min(p.descriptions.size(), p.footprints.size());
        for (qsizetype m = 0; m < n; ++m) {
            // The description goes in with the last arg(), so a "%1" inside it stays as it is.
            // Mode 0 named "Basic" with 16 slots gives "1: Basic 16ch".
            fixture.modeDescriptions.append(
                QStringLiteral("%1: %2").arg(m + 1).arg(p.descriptions.at(m) + QLatin1Char(' ')
                                                        + QString::number(p.footprints.at(m)) + QStringLiteral("ch")));
        }
        // A discovered row settles the naming even when it yields no modes; the label map is then
        // not asked.
        return;
    }
    const QString digits = QString::number(fixture.deviceModelId, 16).toUpper();
    // Model ID 0x1A2 gives the digits "1A2", so "0X1A2" is tried first and then "0X01A2"; 0x12AB
    // has an even count and gets one key.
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
    fixture.modelName = StandAlone_ShowModelLookup::kUnknown;
    fixture.modeDescriptions = QStringList{StandAlone_ShowModelLookup::kUnknown};
}
} // namespace StandAlone_ShowModelLookupDetail

void StandAlone_ShowModelLookup::apply(StandAlone_ShowFixture &fixture, const QList<RDM_ConfigParameters> &rows,
                                       const ModeLabelMap &modeLabels)
{
    // The loop runs to the end without a break, so a later row of the same model replaces an
    // earlier one.
    const RDM_ConfigParameters *last = nullptr;
    for (const RDM_ConfigParameters &row : rows) {
        if (row.deviceModelId.value == fixture.deviceModelId)
            last = &row;
    }
    StandAlone_ShowModelLookupDetail::name(fixture, last, modeLabels);
}

void StandAlone_ShowModelLookup::applyAll(QList<StandAlone_ShowFixture> &fixtures,
                                          const QList<RDM_ConfigParameters> &rows, const ModeLabelMap &modeLabels)
{
    // insert() replaces the value of an existing key, which keeps the last row as apply() does.
    // The pointers refer into `rows`, so it must be walked by reference.
    QHash<quint16, const RDM_ConfigParameters *> lastOfModel;
    for (const RDM_ConfigParameters &row : rows)
        lastOfModel.insert(row.deviceModelId.value, &row);
    QHash<quint16, QPair<QString, QStringList>> named;
    for (StandAlone_ShowFixture &fixture : fixtures) {
        const auto known = named.constFind(fixture.deviceModelId);
        if (known != named.cend()) {
            fixture.modelName = known->first;
            fixture.modeDescriptions = known->second;
            continue;
        }
        // value() gives a null pointer for a model without a row, which sends the naming on to the
        // mode labels.
        StandAlone_ShowModelLookupDetail::name(fixture, lastOfModel.value(fixture.deviceModelId), modeLabels);
        named.insert(fixture.deviceModelId, {fixture.modelName, fixture.modeDescriptions});
    }
}
