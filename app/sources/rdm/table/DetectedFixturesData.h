#pragma once

#include <QMap>
#include <QMetaType>
#include <QStringList>

#include "rdm/records/RDM_ConfigParameters.h"

// One row of the settings-template table: every discovered fixture and sub-device
// that shares one connection text, model and label. A plain value; the maps and lists
// are shared between copies until written.
struct DetectedFixturesData
{
    quint8 selectValue = 0;   // the row's check box, 1 when ticked
    quint8 enableButton = 1;  // whether the check box may be used
    CellFlags selectFlags;
    RDM_Cell<QString> connection;
    RDM_Cell<RDM_ConfigParameters::FixedText> manufacturer;
    RDM_Cell<RDM_ConfigParameters::FixedText> model;
    RDM_Cell<QString> label;
    RDM_Cell<qint32> quantity;  // the (fixture, sub-device) pairs the row stands for
    QMap<qint64, QList<int>> subDeviceMap;
    QMap<qint64, QMap<int, quint32>> connectionTypeMap;  // Fixture_ConnectionType values
    // Each member's DMX footprint in its current mode: one row may hold fixtures of
    // several modes, and the embedded record is only the first fixture's.
    QMap<qint64, QMap<int, quint16>> footprintMap;
    // Each member's self tests under its own numbers, where they were read: like
    // fixtures may still number them differently.
    QMap<qint64, QMap<int, SelfTestInfo>> selfTestMap;
    QStringList dmxModeList;       // of the first fixture, one per personality
    QStringList dmxFootprintList;  // the footprints as decimal texts, same order
    quint8 factoryDefaultSupport = 0;
    RDM_ConfigParameters parameters;

    // The row a first fixture starts: its texts, its mode lists (only when it names as
    // many personalities as it gives footprints), its factory-defaults support and the
    // record itself. Quantity and the member maps are the owner's.
    static DetectedFixturesData fromFirstFixture(const RDM_ConfigParameters &record);

    // A member's current footprint; the embedded record's for one the map lacks.
    quint16 footprintOf(qint64 uid, int subDevice) const
    {
        return footprintMap.value(uid).value(subDevice, parameters.personality.value.footprint);
    }

    QString manufacturerText() const { return RDM_ConfigParameters::fromFixedText(manufacturer.value); }
    QString modelText() const { return RDM_ConfigParameters::fromFixedText(model.value); }

    bool operator==(const DetectedFixturesData &other) const = default;
};

Q_DECLARE_METATYPE(DetectedFixturesData)
