#pragma once

#include <QMetaType>
#include <QString>

#include "utility/Enums.h"

// One entry of the fixture-file index: a fixture file (key fixture_version.TovrekFixture,
// entry path|fileSource|deviceModelID|hasRdmPid|hasNfcRecord|hasFeatureId) or a
// parameter-mapping file (key name.xml, entry key|fileSource). A plain value that
// travels in signals.
struct FixToken
{
    QString path;  // "/" + series + "/" + fixture; empty for mapping files
    QString key;
    qint32 fileSource = Enums::NONE;
    QString deviceModelID;
    quint32 hasRdmPid = 0;
    quint32 hasNfcRecord = 0;
    quint32 hasFeatureId = 0;
    QString series;
    QString fixture;
    QString version;

    enum class Kind { None, FixtureFile, MappingFile };
    // By the key's ending: ".TovrekFixture" or ".xml"; anything else has no kind.
    static Kind kindOf(const QString &key);

    // The fixture-file entry text.
    QString toEntry() const;
    // The mapping entry text: key + "|" + fileSource.
    QString toMappingEntry() const;
    // A fixture-file entry; series, fixture and version come from the key.
    static FixToken fromEntry(const QString &key, const QString &entry);
    // A mapping entry: series "SYSTEM", fixture "Tovrek Parameter Mapping".
    static FixToken fromMappingEntry(const QString &entry);
    // Whether no text field holds "|" or a line break.
    bool fieldsFitEntry() const;

    bool operator==(const FixToken &other) const = default;
};

Q_DECLARE_METATYPE(FixToken)
