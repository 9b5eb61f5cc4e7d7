/*
 * Both entry points split their text at single blanks and share nameOf, which filters and rejoins
 * the words; they differ in how many leading words they pass.
 */
#include "rdm/records/PersonalityModeName.h"

#include <QStringList>

namespace {
QString nameOf(const QStringList &words, qsizetype count)
{
    QStringList kept;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &word = words.at(i);
        // Both tests are case-sensitive: "Mode" and "CH" are kept.
        if (!word.isEmpty() && word != QLatin1String("MODE") && !word.contains(QLatin1String("ch")))
            kept.append(word);
    }
    return kept.join(QLatin1Char(' '));
}
} // namespace

QString PersonalityModeName::fromDescription(const QString &description)
{
    const QStringList words = description.split(QLatin1Char(' '));
    return nameOf(words, words.size());
}

QString PersonalityModeName::fromHeadText(const QString &headText)
{
    const QStringList words = headText.split(QLatin1Char(' '));
    // " Extended 16bit 32ch" splits into "", "Extended", "16bit", "32ch"; passing 3 leaves out the
    // footprint and gives "Extended 16bit".
    return nameOf(words, words.size() - 1);
}
