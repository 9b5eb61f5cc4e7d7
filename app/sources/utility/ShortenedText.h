#pragma once

#include <QString>
#include <QStringView>

// An untrusted text as an error text or a log line quotes it: a name or attribute may
// run to megabytes, so only its first `shown` characters are quoted, cut between whole
// characters, and "..." marks the cut.
inline QString shortenedText(QStringView text, qsizetype shown = 80)
{
    if (text.size() <= shown)
        return text.toString();
    const qsizetype cut = text.at(shown - 1).isHighSurrogate() ? shown - 1 : shown;
    return text.left(cut).toString() + QStringLiteral("...");
}
