#pragma once

#include <QString>

// The name of a DMX mode as the GDTF descriptions spell it, made from what a fixture
// reports: the words of its personality description without empty words, the word
// "MODE" and every word holding "ch" (a channel count such as "16ch"), joined by single
// blanks. The information popups look the mode's description up under this name,
// upper-cased, so every page must make it the same way.
class PersonalityModeName
{
public:
    // From a personality description as the fixture reports it ("Extended 16bit").
    static QString fromDescription(const QString &description);
    // From a head text, the part of a mode text after its "<n>:" (" Extended 16bit 32ch"):
    // its last word is the footprint the mode text appends and never part of the
    // name; empty when the text has no word before it.
    static QString fromHeadText(const QString &headText);
};
