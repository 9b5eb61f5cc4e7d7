/*
 * Builds the lines and marks of a mode list, turning 0-based slots into channel numbers counted
 * from 1.
 */
#include "rdm/records/RDM_ModeListText.h"

QString RDM_ModeListText::channelLine(int slot, const QString &description)
{
    const int number = slot + 1;
    if (description.isEmpty())
        return QStringLiteral("Channel %1 : Empty Received\n").arg(number);
    if (number <= 9)
        return QStringLiteral("Channel 0%1 : %2\n").arg(number).arg(description);
    // The description goes in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("Channel %1 : %2\n").arg(number).arg(description);
}

QString RDM_ModeListText::refusedLine(int slot)
{
    const int number = slot + 1;
    // Slot 8 gives "09"; from slot 9 on the first argument is empty.
    return QStringLiteral("Channel %1%2 : Not described by the fixture\n")
        .arg(number <= 9 ? QStringLiteral("0") : QString())
        .arg(number);
}

QString RDM_ModeListText::closing()
{
    return QStringLiteral("\n**End**");
}

QString RDM_ModeListText::notReadText()
{
    return QStringLiteral("\n\n\n Not read: the fixture stopped answering before its last channel \n\n\n");
}
