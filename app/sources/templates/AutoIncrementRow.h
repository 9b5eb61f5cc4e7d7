#pragma once

#include <QList>
#include <QString>

// One row of the auto-increment table: the values one physical fixture is given and
// the progress of writing them. A value the row could not be given (the address,
// universe or ID ran past what a fixture takes, the subnet ran out) leaves the row
// with `refusal` set: its write is refused rather than sent wrapped. A write the
// fixture refused or left unanswered leaves the row not done, with `writeFailure`
// saying what failed and `failedCells` the value cells whose values the fixture did
// not take, until the row is written again: those cells never read as written. A value
// the fixture acknowledged but that was not read back leaves the row done, with
// `writeNote` saying so and `notedCells` the cells of those values: nothing confirmed
// that the fixture holds them.
struct AutoIncrementRow
{
    int fixtureIndex = 0;
    int modelProgress = 0;
    int labelProgress = 0;
    int fixtureIdProgress = 0;
    int addressProgress = 0;
    int lastUsedProgress = 0;
    int universeProgress = 0;
    int ipProgress = 0;
    bool done = false;
    bool selected = false;
    QString model;
    QString label;
    int fixtureId = 0;
    int dmxStartAddress = 0;
    int lastUsed = 0;
    int dmxUniverse = 0;
    QString ipAddress;
    QString prefixLength;
    QString refusal;
    QString writeFailure;
    QList<int> failedCells;  // columns 0 to 6, ascending
    QString writeNote;
    QList<int> notedCells;  // columns 0 to 6, ascending

    bool operator==(const AutoIncrementRow &other) const = default;
};
