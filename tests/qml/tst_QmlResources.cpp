// Every QML file in the program's resources compiles from its qrc location, so
// the relative imports (constants script, logging script, fonts) resolve the same
// way in the program as in the file-system based QML tests.
#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

// Checks the application's embedded Qt resources without starting the program. One data-driven
// test walks the resource tree and compiles each QML file it lists in an engine of its own, while
// singleton files are left to the final test, which registers two of them and reads values through
// a small inline probe. Between these, a fixed list of paths is looked up and the logo is rendered
// and scanned pixel by pixel. Qt Test runs the slots in declaration order, which keeps the type
// registrations after the compile checks.
class tst_QmlResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void compiles_data();
    void compiles();
    void sharedFilesPresent_data();
    void sharedFilesPresent();
    void logoInsideItsFrame();
    void singletonsRegisterFromResources();
};

void tst_QmlResources::initTestCase()
{
    // A linker can drop the registration code of a resource collection held in a static library;
    // this call forces it, before the later tests open any ":/" path.
    Q_INIT_RESOURCE(zuvi_logger);
}

void tst_QmlResources::compiles_data()
{
    QTest::addColumn<QString>("url");
    QDirIterator it(QStringLiteral(":/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readLine().startsWith("pragma Singleton"))
            continue; // registered from C++, checked below
        // For example, ":/qml/splashscreen.qml" becomes "qrc:/qml/splashscreen.qml", the URL form
        // the engine loads.
        QTest::newRow(qPrintable(path)) << (QStringLiteral("qrc") + path);
        ++count;
    }
    // A lower bound that keeps an empty or moved resource tree from passing with few rows; skipped
    // singletons are not counted.
    QVERIFY2(count >= 30, "the QML files are in the resources");
}

void tst_QmlResources::compiles()
{
    QFETCH(QString, url);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(ORBANIS_SOURCE_DIR "/tests/qml/imports"));
    // The engine searches the path added last first, so the resources win over the test imports.
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine, QUrl(url));
    // An error ends the wait too, and the next check then prints it. Nothing is instantiated, so
    // bindings are not evaluated here.
    QTRY_VERIFY_WITH_TIMEOUT(!component.isLoading(), 5000);
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
}

void tst_QmlResources::sharedFilesPresent_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("constants") << QStringLiteral(":/other/QuarvoConst.js");
    QTest::newRow("logging script") << QStringLiteral(":/libs/zuvi_logger/src/qml/RQLogger.js");
    QTest::newRow("regular font") << QStringLiteral(":/Fonts/Titillium_Web/TitilliumWeb-Regular.woff");
    QTest::newRow("light font") << QStringLiteral(":/Fonts/Titillium_Web/TitilliumWeb-Light.woff");
    QTest::newRow("bold font") << QStringLiteral(":/Fonts/Titillium_Web/TitilliumWeb-Bold.woff");
    QTest::newRow("semibold font") << QStringLiteral(":/Fonts/Titillium_Web/TitilliumWeb-SemiBold.woff");
    QTest::newRow("font licence") << QStringLiteral(":/Fonts/Titillium_Web/OFL.txt");
    QTest::newRow("theme singleton") << QStringLiteral(":/qml/Views/Common/ThemeHandler.qml");
    QTest::newRow("page ids singleton") << QStringLiteral(":/qml/Components/TovrekScreenIDs.qml");
    QTest::newRow("splash") << QStringLiteral(":/qml/splashscreen.qml");
    QTest::newRow("logo") << QStringLiteral(":/images/logo.svg");
}

void tst_QmlResources::sharedFilesPresent()
{
    QFETCH(QString, path);
    QVERIFY2(QFile::exists(path), qPrintable(path));
}

// The logo is drawn whole: nothing of it lies beyond its own frame (a text running
// past the frame's right edge was cut off on the splash). Drawn on a canvas three
// times as wide, every pixel right of the frame stays empty.
void tst_QmlResources::logoInsideItsFrame()
{
    QFile file(QStringLiteral(":/images/logo.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray svg = file.readAll();
    static const QRegularExpression viewBox(QStringLiteral("viewBox=\"0 0 (\\d+) (\\d+)\""));
    const QRegularExpressionMatch match = viewBox.match(QString::fromUtf8(svg));
    QVERIFY(match.hasMatch());
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    svg.replace(match.captured(0).toUtf8(), QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(3 * width).arg(height).toUtf8());
    // Both attributes must grow together to keep the scale: 200 by 50 becomes 600 by 50 in the
    // viewBox and 600 in width. Widening the viewBox alone would shrink the drawing.
    svg.replace(QStringLiteral("width=\"%1\"").arg(width).toUtf8(), QStringLiteral("width=\"%1\"").arg(3 * width).toUtf8());
    const QImage image = QImage::fromData(svg, "SVG").convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!image.isNull(), "the SVG image plug-in is missing");
    // Fails if the width attribute was not rewritten, before the scan relies on that size.
    QCOMPARE(image.size(), QSize(3 * width, height));
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = width; x < image.width(); ++x)
            outside += qAlpha(image.pixel(x, y)) != 0;
    QCOMPARE(outside, 0);
}

// Runs last: the registrations are process-wide. They are the ones start-up makes.
void tst_QmlResources::singletonsRegisterFromResources()
{
    QVERIFY(qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/qml/Views/Common/ThemeHandler.qml")),
                                     "Quarvo.theme", 1, 0, "ThemeHandler") >= 0);
    QVERIFY(qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/qml/Components/TovrekScreenIDs.qml")),
                                     "Quarvo.screenid", 1, 0, "ScreenIds") >= 0);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quarvo.theme 1.0\nimport Quarvo.screenid 1.0\n"
                      "QtObject { property bool dark: ThemeHandler.isDarkMode;"
                      " property color text: ThemeHandler.text_color;"
                      " property int rdm: ScreenIds.rdm; property int admin: ScreenIds.adminPartsFinder }",
                      QUrl(QStringLiteral("qrc:/probe.qml")));
    // The caller owns the created object; declared after the engine, it is destroyed first.
    QScopedPointer<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    // The expected values differ from the property defaults (false, 0), so a binding that failed
    // to resolve cannot pass.
    QCOMPARE(probe->property("dark").toBool(), true);
    QCOMPARE(probe->property("text").value<QColor>(), QColor(QStringLiteral("#FFFFFF")));
    QCOMPARE(probe->property("rdm").toInt(), 2);
    QCOMPARE(probe->property("admin").toInt(), 10);
}

QTEST_MAIN(tst_QmlResources)
#include "tst_QmlResources.moc"
