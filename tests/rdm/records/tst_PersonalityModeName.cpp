#include <QtTest>

#include "rdm/records/PersonalityInfo.h"
#include "rdm/records/PersonalityModeName.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_PersonalityModeName {

// The DMX mode name made from a personality description and from the head text of
// the mode text a fixture's personality gives (" <description> <footprint>ch"): both
// roads give the same name, the one the GDTF description's mode is looked up by.
class TestPersonalityModeName : public QObject
{
    Q_OBJECT
private slots:
    void fromDescriptionAndHeadText_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name");
        QTest::newRow("one word") << "Standard" << "Standard";
        QTest::newRow("two words stay apart") << "Extended 16bit" << "Extended 16bit";
        QTest::newRow("five words") << "A B C D E" << "A B C D E";
        QTest::newRow("footprint repeated: no trailing blank") << "Extended 16ch" << "Extended";
        QTest::newRow("footprint inside") << "Wash 8ch Zoom" << "Wash Zoom";
        QTest::newRow("MODE last") << "Basic MODE" << "Basic";
        QTest::newRow("MODE between") << "Spot MODE 2" << "Spot 2";
        QTest::newRow("MODE twice") << "Spot MODE MODE" << "Spot";
        QTest::newRow("double and outer blanks") << " Wash  Zoom " << "Wash Zoom";
        QTest::newRow("case-sensitive: Mode and CH kept") << "Mode 16CH" << "Mode 16CH";
        QTest::newRow("any word holding ch") << "Pitch Dim" << "Dim";
        QTest::newRow("only skipped words") << "MODE 16ch" << "";
        QTest::newRow("empty") << "" << "";
    }
    void fromDescriptionAndHeadText()
    {
        QFETCH(QString, description);
        QFETCH(QString, name);
        QCOMPARE(PersonalityModeName::fromDescription(description), name);

        PersonalityInfo p;
        p.current = 1;
        p.descriptions = {description};
        for (const quint16 footprint : {quint16(0), quint16(16), quint16(512)}) {
            p.footprint = footprint;
            const QString head = p.composeModeText().section(QLatin1Char(':'), 1);
            QCOMPARE(PersonalityModeName::fromHeadText(head), name);
        }
    }

    // Head texts that are not " <description> <footprint>ch": the last word is taken
    // for the footprint whatever it is, and a single word names nothing.
    void headTextsOfOtherShapes_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one word") << "Basic" << "";
        QTest::newRow("no leading blank") << "Extended 16bit 32ch" << "Extended 16bit";
        QTest::newRow("last word not a footprint") << " MODE Basic 12ch x" << "Basic";
        QTest::newRow("trailing blank") << " Basic 8ch " << "Basic";
    }
    void headTextsOfOtherShapes()
    {
        QFETCH(QString, head);
        QFETCH(QString, name);
        QCOMPARE(PersonalityModeName::fromHeadText(head), name);
    }
};

} // namespace tst_PersonalityModeName

using tst_PersonalityModeName::TestPersonalityModeName;
QTEST_GUILESS_MAIN(TestPersonalityModeName)
#include "tst_PersonalityModeName.moc"
