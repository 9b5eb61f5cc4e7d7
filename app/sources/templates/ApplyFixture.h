#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

#include "rdm/records/SelfTestInfo.h"
#include "rdm/transport/Fixture_ConnectionType.h"

// One physical fixture (or sub-device) of a template run, as the template table hands
// it over; auto increment records which of its rows the fixture was given.
struct ApplyFixture
{
    Fixture_ConnectionType connectionType = USB_CABLE;
    qint64 uid = 0;
    int subDevice = 0;
    // The maker and model the fixture reported: a template of another one is never
    // written into it.
    QString manufacturer = {};
    QString model = {};
    // False when the fixture left the rig before the run took it: it has no link to be
    // asked on, and the run tells so instead of trying one.
    bool connected = true;
    bool done = false;  // it holds its auto-increment row's values
    int row = -1;       // the auto-increment row it was given; -1 none
    int progress = 0;   // its last programming progress in percent
    // The self tests the fixture reported, under its own numbers; none when they were
    // not read. A template keeps a self test as its place in the list, and each fixture
    // is sent its own number for that place.
    std::optional<SelfTestInfo> selfTests = std::nullopt;

    bool operator==(const ApplyFixture &other) const = default;
};

Q_DECLARE_METATYPE(ApplyFixture)
