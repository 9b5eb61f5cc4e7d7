/*
 * Builds small GDTF archives, has the library import them and checks what the page then lists,
 * draws and reports. Most cases follow one path: write files into the library's user folder, start
 * a reparse through the selection table, wait in settled(), then read the page's properties or
 * look up its items by objectName. Page, hub and library are set up once and shared, and QtTest
 * runs the cases in the order of their declaration, so files left in the folder and the page's
 * current choice carry over from one case to the next. Export cases drive either the page's own
 * functions or the signals of the shared Controller. Waits run the event loop, because the library
 * and the page finish their work after the starting call has returned.
 */
#include <QtTest>

#include <QAbstractItemModel>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "GdtfBuilder.h"
#include "QmlPageHost.h"
#include "gdtf/GDTF_TableModel.h"
#include "gdtf/GdtfLibrary.h"
#include "hub/RDM_Configuration.h"
#include "standalone/RDM_SelectTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "ScriptedRdmTransport.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "utility/WindowsLogger.h"

namespace {
// One mode with two channels, a wheel with an image slot and a colour slot.
// A wheel of its own may be given instead.
QByteArray gdtfDescription(const QString &typeName, const QString &model, bool wheels,
                           const QString &ownWheel = QString())
{
    // A given ownWheel wins whatever the wheels flag says. With neither, the Wheels element stays
    // empty, which is the case where the page shows its "no wheels" item. MediaFileName "open" has
    // to match the "wheels/open.png" entry that writeArchive() adds. Colours are CIE x, y and Y:
    // "0.64,0.33,21.26" is the red primary of sRGB and is expected on the page as #ff0000.
    const QString wheelText =
        !ownWheel.isEmpty() ? ownWheel
        : wheels ? QStringLiteral("<Wheel Name=\"Gobo\"><Slot Name=\"Open\" Color=\"0.3127,0.3290,100\" "
                                  "MediaFileName=\"open\"/><Slot Name=\"Red\" Color=\"0.64,0.33,21.26\"/></Wheel>")
                 : QString();
    // The placeholders are filled by number, not by position, so %3 may stand before %2. All three
    // go in with a single arg() call, so a percent sign inside the wheel text would not be taken
    // for a placeholder.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
               "<FixtureType Name=\"%1\" Manufacturer=\"Maker\"><Wheels>%3</Wheels>"
               "<Geometries><Geometry Name=\"Base\"/></Geometries><DMXModes>"
               "<DMXMode Name=\"Standard\" Description=\"Standard text\" Geometry=\"Base\"><DMXChannels>"
               "<DMXChannel Offset=\"1\" InitialFunction=\"Base_Dimmer.Dimmer.Dimmer 1\" Geometry=\"Base\">"
               "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dimmer 1\" OriginalAttribute=\"Dimmer\" "
               "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
               "<DMXChannel Offset=\"2\" InitialFunction=\"Base_Gobo.Gobo.Gobo 1\" Geometry=\"Base\">"
               "<LogicalChannel Attribute=\"Gobo1\"><ChannelFunction Name=\"Gobo 1\" OriginalAttribute=\"Gobo1\" "
               "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
               "</DMXChannels></DMXMode></DMXModes>"
               "<Protocols><FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"%2\"/></Protocols></FixtureType></GDTF>")
        .arg(typeName, model, wheelText)
        .toUtf8();
}

// Walks the visual tree through childItems(), depth first and parent before child, so matches come
// in the order of that tree. isVisible() is the effective state: an item under a hidden parent
// counts as hidden too. With visibleOnly false the hidden ones are returned as well. A null root
// gives an empty list.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name, bool visibleOnly = true)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name && (root->isVisible() || !visibleOnly))
        found << root;
    for (QQuickItem *child : root->childItems())
        found << itemsNamed(child, name, visibleOnly);
    return found;
}
} // namespace

// The real GDTF page from the program's resources, offscreen, over the real
// configuration hub, its selection table and the process's GDTF library, with
// archives imported from the library's user folder.
class TestGdtfPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_target;
    // Owned by this object as its QObject parent, so it outlives the window and the hub that
    // cleanupTestCase() destroys.
    QQmlApplicationEngine *m_engine = nullptr;
    // The hub is given pointers to both transports. They are declared before it, so they are
    // destroyed after it.
    ScriptedRdmTransport m_usb;
    ScriptedRdmTransport m_artnet;
    std::unique_ptr<RDM_Configuration> m_hub;
    // The window around the page. Declared after the hub, so it goes first even when
    // cleanupTestCase() has not reset it.
    std::unique_ptr<QObject> m_host;
    // Borrowed from the host's "page" property, not owned; not to be used once m_host is reset.
    QObject *m_page = nullptr;

    GdtfLibrary *library() { return GdtfLibrary::instance(); }
    RDM_SelectTableModel *table() { return m_hub->selectTableModel(); }
    // For page properties that hold an object, such as dialogs and models. A wrong name ends the
    // whole run through qFatal() instead of returning null, so callers use the result without a
    // check.
    QObject *prop(const char *name)
    {
        QObject *found = m_page->property(name).value<QObject *>();
        if (!found)
            qFatal("no %s on the page", name);
        return found;
    }
    // Searches the QObject children first, then the visual tree, because an item can have a visual
    // parent without being a QObject child of the page. Hidden items are found too, which lets
    // cases ask for the "visible" property of something not shown. With several matches the first
    // one is returned.
    QObject *child(const char *name)
    {
        QObject *found = m_page->findChild<QObject *>(QLatin1String(name));
        if (!found) {
            const QList<QQuickItem *> items = itemsNamed(rootItem(), QLatin1String(name), false);
            found = items.isEmpty() ? nullptr : items.first();
        }
        if (!found)
            qFatal("no %s on the page", name);
        return found;
    }
    // the text of the one shown item of that name; empty when none or more are shown
    QString shownText(const char *name)
    {
        const QList<QQuickItem *> shown = itemsNamed(rootItem(), QLatin1String(name));
        return shown.size() == 1 ? shown.first()->property("text").toString() : QString();
    }
    // Needs m_host to be set and to be a QQuickWindow. Searches start at the content item, so they
    // cover the whole window and not just the page.
    QQuickItem *rootItem() { return qobject_cast<QQuickWindow *>(m_host.get())->contentItem(); }
    QStringList list(const char *name)
    {
        // A QML property holding a JavaScript array can arrive wrapped in a QJSValue, which
        // toStringList() cannot read. It is turned into a plain variant list first.
        QVariant value = m_page->property(name);
        if (value.canConvert<QJSValue>())
            value = value.value<QJSValue>().toVariant();
        return value.toStringList();
    }
    // Calls a QML function of the page, whose untyped parameters are passed as QVariant. Only zero
    // or one argument is handled; more give false, so cases needing two, such as modeClicked, use
    // invokeMethod directly. True means that the function was found and called, not that it had
    // the wanted effect.
    bool call(const char *function, QVariantList args = {})
    {
        switch (args.size()) {
        case 0: return QMetaObject::invokeMethod(m_page, function);
        case 1: return QMetaObject::invokeMethod(m_page, function, Q_ARG(QVariant, args.at(0)));
        default: return false;
        }
    }
    // Waits up to 20 seconds for the library to run out of work, with the event loop running.
    // Events already posted to the library are delivered first, so that work they start is
    // counted; otherwise pendingWork() could read 0 before the import had begun. The page may
    // still be updating afterwards, hence the QTRY checks that follow most calls.
    bool settled()
    {
        QCoreApplication::sendPostedEvents(library());
        return QTest::qWaitFor([this] { return library()->pendingWork() == 0; }, 20000);
    }
    static void writeArchive(const QString &name, const QByteArray &xml, bool image)
    {
        GdtfBuilder builder;
        builder.description(xml).file("thumbnail.png", png(Qt::blue));
        if (image)
            builder.file("wheels/open.png", png(Qt::white));
        QString error;
        QVERIFY2(builder.write(GdtfLibrary::userFolder() + "/" + name, &error), qPrintable(error));
    }

    static QByteArray png(Qt::GlobalColor colour)
    {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The buffer has to be open for writing before save() can encode into it; the result
        // collects in bytes.
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_target.isValid());
        RDM_MetaTypes::registerAll();
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        // Deletes whatever the GDTF folder held, so that emptyLibrary() really starts from
        // nothing. The user and share folders are made again at once, because the cases write into
        // them without creating them.
        QDir(GdtfLibrary::gdtfFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(GdtfLibrary::userFolder()));
        QVERIFY(QDir().mkpath(GdtfLibrary::shareFolder()));
        // Started before the engine exists, so that problems met while the page loads are recorded
        // too.
        QmlPageHost::startRecording();

        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        // Both times are raised to one minute, which keeps timed polling from getting in the way
        // of the cases.
        RDM_ConfigurationTimings quiet;
        quiet.poller.pollIntervalMs = 60000;
        quiet.poller.newFixtureWindowMs = 60000;
        m_hub = std::make_unique<RDM_Configuration>(&m_usb, &m_artnet, nullptr, quiet);
        // The QML code refers to these names directly, so they have to be set before the page is
        // created; otherwise its bindings would be evaluated against undefined names.
        m_engine->rootContext()->setContextProperty("RDM_ConfigureObj", m_hub.get());
        m_engine->rootContext()->setContextProperty("Controller", Controller::getInstance());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);

        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("GDTF_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        // The page may appear only after create() has returned, so its property is polled until it
        // holds an object, and only then is the pointer kept.
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = m_host->property("page").value<QObject *>();
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));
    }

    void cleanupTestCase()
    {
        // The page goes before the hub it is bound to. Recording stops only after both are gone,
        // so a problem raised during teardown still fails the run.
        m_host.reset();
        m_hub.reset();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    // QtTest calls this after each case and each data row, so a recorded problem is reported with
    // the case during which it arose.
    void cleanup() { QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n'))); }

    // First, before anything is imported.
    void emptyLibrary()
    {
        QVERIFY(list("rangeList").isEmpty());
        QVERIFY(list("productList").isEmpty());
        QVERIFY(list("versionList").isEmpty());
        // child() also returns hidden items, so both states can be asked for. With nothing to
        // choose, the export is disabled and the wheel area shows its placeholder instead of a
        // picture.
        QVERIFY(!child("gdtfExportButton")->property("enabled").toBool());
        QVERIFY(child("gdtfNoWheels")->property("visible").toBool());
        QVERIFY(!child("gdtfTopImage")->property("visible").toBool());
        // The label stays in place and only its value is missing.
        QCOMPARE(child("gdtfRangeText")->property("text").toString(), QString("Range : "));
        QCOMPARE(shownText("gdtfNoModes"), QString("Choose a GDTF file in the library: its DMX modes appear here"));
        QCOMPARE(shownText("gdtfNoChannels"),
                 QString("Choose a GDTF file in the library, then one of its DMX modes: the mode's channels appear here"));
    }

    // The export button stands whole inside the ACTIONS box, above the STATUS box, on a
    // large screen and on the short page area of a laptop or a netbook.
    void exportButtonShownOnEveryScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("full HD") << QSize(1920, 1010);
        QTest::newRow("laptop") << QSize(1366, 690);
        QTest::newRow("netbook") << QSize(1024, 530);
    }

    void exportButtonShownOnEveryScreen()
    {
        QFETCH(QSize, size);
        auto *window = qobject_cast<QQuickWindow *>(m_host.get());
        // The guard has to stay alive in a named variable: the size is put back when it goes out
        // of scope, so the next row and the later cases get the former window size.
        const auto restore = QmlPageHost::resizedWhileInScope(window, size);
        auto *box = qobject_cast<QQuickItem *>(child("gdtfActions"));
        auto *button = qobject_cast<QQuickItem *>(child("gdtfExportButton"));
        auto *status = qobject_cast<QQuickItem *>(child("gdtfStatusBox"));
        // The content item follows the window's new size with a delay. Measuring before that would
        // test the old layout.
        QTRY_COMPARE(rootItem()->height(), qreal(size.height()));
        QVERIFY(button->isVisible());
        // The button's rectangle in the coordinates of the box, where 0 is the box's top edge. In
        // a box 40 high, a button from 5 to 35 passes and one from 20 to 50 does not. The minimum
        // height of 10 rules out a button squeezed to almost nothing, which would fit anywhere.
        const QRectF inBox = button->mapRectToItem(box, QRectF(0, 0, button->width(), button->height()));
        QVERIFY2(inBox.top() >= 0 && inBox.bottom() <= box->height() && inBox.height() > 10,
                 qPrintable(QStringLiteral("button at %1..%2 in a box of height %3")
                                .arg(inBox.top()).arg(inBox.bottom()).arg(box->height())));
        // The status box is measured in the same coordinates, so a top edge at or past the box's
        // height means that it starts below the ACTIONS box and cannot cover the button.
        const QRectF statusInBox = status->mapRectToItem(box, QRectF(0, 0, status->width(), status->height()));
        QVERIFY2(statusInBox.top() >= box->height() && status->height() > 0,
                 qPrintable(QStringLiteral("status at %1, height %2").arg(statusInBox.top()).arg(status->height())));
    }

    void libraryShownAndChosen()
    {
        // Two products share the range "Beam" and one stands alone in "Zoom", so that choosing a
        // range and choosing a product can be told apart. Only the first file has wheels and a
        // slot picture.
        writeArchive("Maker@Beam_Spot@1.2.gdtf", gdtfDescription("Spot", "0xA3", true), true);
        writeArchive("Maker@Beam_Wash@2.gdtf", gdtfDescription("Wash", "0xB4", false), false);
        writeArchive("Maker@Zoom@1.gdtf", gdtfDescription("Zoom", "0xC5", false), false);
        table()->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled());
        // Waited for, since the page takes over the new library after the import ends. Once the
        // ranges are right, the lists depending on them are compared without a wait.
        QTRY_COMPARE(list("rangeList"), QStringList({"Beam", "Zoom"}));
        QCOMPARE(list("productList"), QStringList({"Beam Spot", "Beam Wash"}));
        // The first range, product and version are chosen without a click. The versions belong to
        // the chosen product alone: "2" of Beam Wash is not among them.
        QCOMPARE(list("versionList"), QStringList({"1.2"}));
        QVERIFY(child("gdtfExportButton")->property("enabled").toBool());
        // The file says "0xA3"; the page pads the model ID to four hex digits.
        QCOMPARE(child("gdtfDeviceModelText")->property("text").toString(), QString("RDM Device Model ID : 0x00A3"));
        QCOMPARE(child("gdtfFixtureText")->property("text").toString(), QString("Fixture : Beam Spot"));
        QVERIFY(child("gdtfTopImage")->property("visible").toBool());

        // The mode table and the channels of its first mode.
        auto *modes = qobject_cast<QAbstractItemModel *>(prop("dmxTable"));
        QVERIFY(modes);
        QCOMPARE(modes->rowCount(), 1);
        QCOMPARE(list("channelNames"), QStringList({"Dimmer", "Gobo1"}));
        // Taken from the channels' Offset values 1 and 2, padded to three digits.
        QCOMPARE(list("channelNumbers"), QStringList({"001", "002"}));
        QTRY_COMPARE(itemsNamed(rootItem(), "gdtfChannelList").size(), 1);
        QTRY_VERIFY(itemsNamed(rootItem(), "gdtfNoModes").isEmpty());
        QVERIFY(itemsNamed(rootItem(), "gdtfNoChannels").isEmpty());

        // Clicking the selected mode deselects it, the channel list empties and says why.
        QVERIFY(call("modePressed"));
        QVERIFY(QMetaObject::invokeMethod(m_page, "modeClicked", Q_ARG(QVariant, 0), Q_ARG(QVariant, 0)));
        QVERIFY(list("channelNames").isEmpty());
        QTRY_COMPARE(shownText("gdtfNoChannels"), QString("Choose a DMX mode: its channels appear here"));
        // The two placeholders are independent: the mode table still has its row, so only the
        // channel list explains itself.
        QVERIFY(itemsNamed(rootItem(), "gdtfNoModes").isEmpty());
        QVERIFY(QMetaObject::invokeMethod(m_page, "modeClicked", Q_ARG(QVariant, 0), Q_ARG(QVariant, 1)));
        QCOMPARE(list("channelNames").size(), 2);

        // A header border dragged to a new width: the width is taken as it is.
        auto *dmx = qobject_cast<GDTF_TableModel *>(modes);
        QVERIFY(QMetaObject::invokeMethod(m_page, "resizeColumn", Q_ARG(QVariant, 2), Q_ARG(QVariant, 300)));
        QCOMPARE(dmx->getColumnWidth(2), 300);
        // The same width is sent a second time on purpose. Were the value added to the current
        // width instead of replacing it, the column would now be 600 wide.
        QVERIFY(QMetaObject::invokeMethod(m_page, "resizeColumn", Q_ARG(QVariant, 2), Q_ARG(QVariant, 300)));
        QCOMPARE(dmx->getColumnWidth(2), 300);

        // Wheels: the slot with an image shows it, the other its colour.
        QTRY_COMPARE(itemsNamed(rootItem(), "gdtfSlot").size(), 2);
        QVERIFY(!child("gdtfNoWheels")->property("visible").toBool());
        // The order follows the wheel in the description: "Open" with its picture first, then
        // "Red", which names no media file.
        const QList<QQuickItem *> slotItems = itemsNamed(rootItem(), "gdtfSlot");
        QCOMPARE(itemsNamed(slotItems.at(0), "gdtfSlotImage").size(), 1);
        QCOMPARE(itemsNamed(slotItems.at(1), "gdtfSlotImage").size(), 0);
        QCOMPARE(slotItems.at(1)->property("color").value<QColor>(), QColor("#ff0000"));

        // The second product, then the second range: the lists follow the choices.
        QVERIFY(call("productClicked", {1}));
        QCOMPARE(child("gdtfFixtureText")->property("text").toString(), QString("Fixture : Beam Wash"));
        QCOMPARE(child("gdtfVersionText")->property("text").toString(), QString("GDTF File Version : 2"));
        QTRY_VERIFY(child("gdtfNoWheels")->property("visible").toBool());
        QVERIFY(call("rangeClicked", {1}));
        QCOMPARE(list("productList"), QStringList({"Zoom"}));
        QCOMPARE(m_page->property("rangeIndex").toInt(), 1);
        // Back to "Beam", so that the page does not stay on the second range for the cases that
        // follow.
        QVERIFY(call("rangeClicked", {0}));
    }

    // A file that cannot be read is not listed as a fixture; the STATUS box names it
    // and says why.
    void unreadableFileNamedInTheStatus()
    {
        QByteArray cut = gdtfDescription("Cut", "0xD6", false);
        // Cuts off "</GDTF>" (7 characters) and the last 3 of "</FixtureType>", so the XML ends in
        // the middle of a tag. The archive around it stays a valid zip: the file unpacks and fails
        // only when its description is parsed, hence "Premature end" below.
        cut.chop(10);
        writeArchive("Maker@Cut@1.gdtf", cut, false);
        table()->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled());
        // This file is the first one refused, so exactly one line is expected. It is not removed
        // afterwards and its line stays for the later cases.
        QTRY_COMPARE(itemsNamed(rootItem(), "gdtfRefusedLine").size(), 1);
        const QString line = itemsNamed(rootItem(), "gdtfRefusedLine").first()->property("text").toString();
        // A file refused while its description is read is named without its extension; one that
        // cannot be unpacked is named with ".gdtf", as the next case expects.
        QVERIFY2(line.startsWith("Not loaded: Maker@Cut@1: ") && line.contains("Premature end"), qPrintable(line));
        QVERIFY(!list("rangeList").contains("Cut"));
    }

    // Archives that cannot be unpacked, brought by one import: the STATUS box names
    // each with its reason, in the library's order; taken away, they leave it.
    void burstOfRefusedArchivesNamedInTheStatus()
    {
        const auto shownLines = [this] {
            QList<QQuickItem *> lines = itemsNamed(rootItem(), "gdtfRefusedLine");
            // The order in the item tree need not be the order on screen, so the lines are sorted
            // from top to bottom. y() is relative to the parent, which suits lines stacked in one
            // column.
            std::sort(lines.begin(), lines.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
            QStringList texts;
            for (QQuickItem *line : lines)
                texts << line->property("text").toString();
            return texts;
        };
        QStringList junk;
        for (int i = 0; i < 6; ++i) {
            junk << QStringLiteral("Maker@Junk@%1.gdtf").arg(i);
            // The file is closed, and its content written out, when the variable goes out of scope
            // at the end of each round, before the import starts.
            QFile file(GdtfLibrary::userFolder() + "/" + junk.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("not an archive") > 0);
        }
        // Counts are taken relative to this list, because the unreadable file of the case before
        // is still in the folder: 1 line before and 6 junk files give 7. Run alone, the case
        // starts from its own baseline in the same way.
        const QStringList before = library()->refusedFiles();
        table()->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled());
        const QStringList refused = library()->refusedFiles();
        QCOMPARE(refused.size(), before.size() + junk.size());
        QStringList expected;
        for (const QString &line : refused)
            expected << "Not loaded: " + line;
        QTRY_COMPARE(shownLines(), expected);
        // filter() keeps the entries containing the text, so a size of 1 means that the archive is
        // named once, neither missing nor repeated.
        for (const QString &name : std::as_const(junk))
            QVERIFY2(expected.filter(name + ": not a readable zip archive").size() == 1, qPrintable(name));

        for (const QString &name : std::as_const(junk))
            QVERIFY(QFile::remove(GdtfLibrary::userFolder() + "/" + name));
        table()->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled());
        // The refusals follow the folder's content: with the junk gone, a new import has to give
        // back exactly the earlier list, in the same order.
        QCOMPARE(library()->refusedFiles(), before);
        QTRY_COMPARE(shownLines().size(), before.size());
        for (const QString &line : shownLines())
            QVERIFY2(!line.contains("Maker@Junk@"), qPrintable(line));
    }

    // A file read to its end but not whole (here a channel at an offset past the
    // universe) is listed, and the STATUS box says what was left out of it; once the
    // file is replaced by a whole one, the line goes.
    void partlyReadFileNamedInTheStatus()
    {
        // Returns only the lines that mention the given file, so lines about other files still in
        // the folder do not disturb the comparison.
        const auto linesNamed = [this](const char *name, const QString &part) {
            QStringList found;
            for (QQuickItem *line : itemsNamed(rootItem(), QLatin1String(name))) {
                if (line->property("text").toString().contains(part))
                    found << line->property("text").toString();
            }
            return found;
        };
        QByteArray offLimits = gdtfDescription("Part", "0xD7", false);
        // A DMX universe has 512 channels, so 600 lies outside it. Only the second channel is
        // changed; the first stays valid, which is why the count in the message is 1 and the
        // fixture is still listed.
        offLimits.replace("Offset=\"2\"", "Offset=\"600\"");
        writeArchive("Maker@Part@1.gdtf", offLimits, false);
        table()->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled());
        QTRY_VERIFY(list("rangeList").contains("Part"));
        QTRY_COMPARE(linesNamed("gdtfPartlyReadLine", "Maker@Part@1"),
                     QStringList({"Partly read: Maker@Part@1: 1 refused DMX offsets"}));
        // A file is reported either as partly read or as refused, not as both.
        QVERIFY(linesNamed("gdtfRefusedLine", "Maker@Part@1").isEmpty());

        // Same file name and same fixture, now with the offset intact, so the import has to drop
        // the old message along with the old content.
        writeArchive("Maker@Part@1.gdtf", gdtfDescription("Part", "0xD7", false), false);
        table()->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled());
        QTRY_VERIFY(linesNamed("gdtfPartlyReadLine", "Maker@Part@1").isEmpty());
        QVERIFY(list("rangeList").contains("Part"));

        // The library as the cases after this one know it.
        QVERIFY(QFile::remove(GdtfLibrary::userFolder() + "/Maker@Part@1.gdtf"));
        table()->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled());
        QTRY_VERIFY(!list("rangeList").contains("Part"));
    }

    // Typing narrows the lists; leaving the page shows the whole library again.
    void searchAndLeavingThePage()
    {
        QObject *field = child("gdtfSearchField");
        QVERIFY(field);
        // Setting the text stands for typing. "zo" finds "Zoom", so the search ignores case. The
        // result is waited for, as the list need not change at once.
        field->setProperty("text", QStringLiteral("zo"));
        QTRY_COMPARE(list("rangeList"), QStringList({"Zoom"}));
        field->setProperty("text", QStringLiteral("nothing like it"));
        QTRY_VERIFY(list("rangeList").isEmpty());
        // With no match there is no chosen file either: the export is disabled and the mode table
        // has no rows.
        QVERIFY(!child("gdtfExportButton")->property("enabled").toBool());
        QCOMPARE(qobject_cast<QAbstractItemModel *>(prop("dmxTable"))->rowCount(), 0);

        // Hiding the page stands for leaving it. The field and the lists are compared without a
        // wait, so the reset has to happen while the property is being set.
        m_page->setProperty("visible", false);
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(list("rangeList"), QStringList({"Beam", "Zoom"}));
        // Shown again for the later cases: under a hidden page, itemsNamed() would by default find
        // none of its items.
        m_page->setProperty("visible", true);
    }

    // The export to a chosen folder URL ends the busy dialog with the result.
    void exportToAFolder()
    {
        // Selects "Beam" and with it the first product and version, so the file expected in the
        // folder is that of Beam Spot 1.2.
        QVERIFY(call("rangeClicked", {0}));
        // The space matters because the folder is handed over as a URL, where it can be written as
        // %20; the export has to arrive at the real path.
        const QString folder = m_target.filePath("with space");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(call("exportTo", {QUrl::fromLocalFile(folder)}));
        // A quick export may already be finished when the call returns, so either dialog is
        // accepted here. The end state is checked after settled().
        QVERIFY(prop("busyDialog")->property("visible").toBool() || prop("statusDialog")->property("visible").toBool());
        QVERIFY(settled());
        QTRY_VERIFY(prop("statusDialog")->property("visible").toBool());
        QVERIFY(!prop("busyDialog")->property("visible").toBool());
        QCOMPARE(prop("statusDialog")->property("headingText").toString(), QString("File Download Status"));
        QCOMPARE(prop("statusDialog")->property("messageText").toString(), QString("GDTF File Export Success"));
        QVERIFY(QFile::exists(folder + "/Maker@Beam_Spot@1.2.gdtf"));
        QMetaObject::invokeMethod(prop("statusDialog"), "close");

        // A folder that is not there: the failure is shown, not success.
        QVERIFY(call("exportTo", {QUrl::fromLocalFile(m_target.filePath("missing"))}));
        QVERIFY(settled());
        QTRY_COMPARE(prop("statusDialog")->property("messageText").toString(), QString("GDTF File Export Failed"));
        QMetaObject::invokeMethod(prop("statusDialog"), "close");
    }

    // The menu's single-file export opens the folder dialog; the export of all files
    // shows its progress here while the page is shown.
    void frameExports()
    {
        // The request is made on the host's cfg object, not on the page, so this also checks that
        // the page is connected to it.
        QObject *cfg = m_host->property("cfg").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(cfg, "exportOneGDTF"));
        QTRY_VERIFY(prop("exportDialog")->property("visible").toBool());
        QMetaObject::invokeMethod(prop("exportDialog"), "close");

        // The signals are emitted directly, with no real export running, which gives the test
        // exact control over the percentages and their order.
        emit Controller::getInstance()->filesExportedMessage(40, QStringLiteral("Exporting Spot"));
        QTRY_VERIFY(prop("progressDialog")->property("visible").toBool());
        QCOMPARE(prop("progressDialog")->property("messageText").toString(), QString("Exporting Spot"));
        // the bar shows the controller's percent: 40 of 100
        QObject *bar = prop("progressDialog")->findChild<QObject *>(QStringLiteral("dialogProgress"));
        QVERIFY(bar);
        // position runs from 0 to 1, so 40 percent is 0.4. It is waited for, as the bar may move
        // to its value gradually.
        QTRY_COMPARE(bar->property("position").toDouble(), 0.4);
        emit Controller::getInstance()->filesExportedMessage(90, QStringLiteral("Exporting Wash"));
        QTRY_COMPARE(bar->property("position").toDouble(), 0.9);
        emit Controller::getInstance()->allFilesExported(true);
        QTRY_VERIFY(!prop("progressDialog")->property("visible").toBool());
        QCOMPARE(prop("statusDialog")->property("headingText").toString(), QString("All Files Exported"));
        QCOMPARE(prop("statusDialog")->property("messageText").toString(), QString("All Files Exported Successfully"));
        QMetaObject::invokeMethod(prop("statusDialog"), "close");

        // A failed export (the frame shows the controller's text) ends its progress
        // without the success message; the next export that succeeds says so again.
        emit Controller::getInstance()->filesExportedMessage(0, QStringLiteral("Exporting Spot"));
        QTRY_VERIFY(prop("progressDialog")->property("visible").toBool());
        emit Controller::getInstance()->error(QStringLiteral("1 of 2 GDTF files could not be exported."));
        emit Controller::getInstance()->allFilesExported(false);
        QTRY_VERIFY(!prop("progressDialog")->property("visible").toBool());
        QVERIFY(!prop("statusDialog")->property("visible").toBool());
        emit Controller::getInstance()->error(QStringLiteral("GDTF export failed: the folder cannot be created."));
        emit Controller::getInstance()->allFilesExported(false); // no file went: no progress either
        QVERIFY(!prop("statusDialog")->property("visible").toBool());
        // Two failures have just been reported. This checks that they leave nothing behind that
        // would hide the success of the next export.
        emit Controller::getInstance()->filesExportedMessage(0, QStringLiteral("Exporting Spot"));
        emit Controller::getInstance()->allFilesExported(true);
        QTRY_VERIFY(prop("statusDialog")->property("visible").toBool());
        QCOMPARE(prop("statusDialog")->property("messageText").toString(), QString("All Files Exported Successfully"));
        QMetaObject::invokeMethod(prop("statusDialog"), "close");

        // Hidden, the page shows no progress.
        m_page->setProperty("visible", false);
        emit Controller::getInstance()->filesExportedMessage(10, QStringLiteral("Exporting Wash"));
        QVERIFY(!prop("progressDialog")->property("visible").toBool());
        m_page->setProperty("visible", true);
    }

    // The page's outcome of an export of all files is that export's own: a failure of
    // something else the controller reports meanwhile does not hide its success, and
    // its own failure is never shown as success.
    void exportAllOutcomeIsItsOwn()
    {
        Controller *controller = Controller::getInstance();
        const QString share = GdtfLibrary::shareFolder();
        // Written straight into the share folder without an import. Only the file's name is
        // checked at the target, so four bytes of content will do.
        QFile file(share + "/Maker@Export@1.gdtf");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("gdtf");
        // Closed so that the content is on disk before the export reads it.
        file.close();
        // A status dialog left open by an earlier case would make the visibility checks below pass
        // or fail for the wrong reason.
        QMetaObject::invokeMethod(prop("statusDialog"), "close");

        // Success, with an unrelated failure told while the export runs (after the
        // page saw its first progress).
        bool told = false;
        // The exchange lets only the first progress message raise the error. Slots run in the
        // order they were connected and the page connected earlier, so it sees the progress before
        // the failure. The lambda refers to a local variable, so it has to be disconnected before
        // the function ends.
        auto unrelated = connect(controller, &Controller::filesExportedMessage, this, [&told, controller] {
            if (!std::exchange(told, true))
                emit controller->error(QStringLiteral("Cloud sync failed: no network."));
        });
        // Created before the export starts, so that its end cannot be missed.
        QSignalSpy done(controller, &Controller::allFilesExported);
        controller->exportGDTFAll(QUrl::fromLocalFile(m_target.filePath("all")).toString());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        disconnect(unrelated);
        // Without this check the case could pass although the unrelated error was never raised.
        QVERIFY(told);
        // The folder "all" did not exist before: unlike the export of a single file, this one
        // creates its target.
        QVERIFY(QFile::exists(m_target.filePath("all/Maker@Export@1.gdtf")));
        QTRY_VERIFY(!prop("progressDialog")->property("visible").toBool());
        QTRY_VERIFY(prop("statusDialog")->property("visible").toBool());
        QCOMPARE(prop("statusDialog")->property("messageText").toString(), QString("All Files Exported Successfully"));
        QMetaObject::invokeMethod(prop("statusDialog"), "close");

        // Its own failure: a folder that cannot be made under a file.
        QFile blocker(m_target.filePath("blocker"));
        // A regular file with this name makes it impossible to create a folder below it, whatever
        // the user's rights are.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Emptied so that the count of 1 awaited next belongs to the second export.
        done.clear();
        controller->exportGDTFAll(QUrl::fromLocalFile(m_target.filePath("blocker/all")).toString());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        // Lets updates still queued for the page arrive first; otherwise the checks that nothing
        // is shown could pass too early.
        QCoreApplication::processEvents();
        QVERIFY(!prop("statusDialog")->property("visible").toBool());
        QVERIFY(!prop("progressDialog")->property("visible").toBool());
        QVERIFY(QFile::remove(share + "/Maker@Export@1.gdtf"));
    }

    // Two files whose wheels carry the same names but other slots: choosing the other
    // file shows its slots, not those of the file chosen before.
    void wheelsOfTheSameNameFollowTheChosenFile()
    {
        // Both files describe the same product in versions 1 and 2, so versionList gets two
        // entries. The second has three slots of its own and no picture.
        writeArchive("Maker@Cyc@1.gdtf", gdtfDescription("Cyc", "0xE7", true), true);
        writeArchive("Maker@Cyc@2.gdtf",
                     gdtfDescription("Cyc", "0xE7", true,
                                     "<Wheel Name=\"Gobo\"><Slot Name=\"Blue\" Color=\"0.15,0.06,7.22\"/>"
                                     "<Slot Name=\"Green\" Color=\"0.3,0.6,71.52\"/>"
                                     "<Slot Name=\"Amber\" Color=\"0.55,0.42,50\"/></Wheel>"),
                     false);
        table()->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled());
        QTRY_VERIFY(list("rangeList").contains("Cyc"));
        // The index is looked up by name, because the range's place depends on what else is in the
        // library. The conversion to int gives the QVariant a plain integer.
        QVERIFY(call("rangeClicked", {int(list("rangeList").indexOf("Cyc"))}));
        QCOMPARE(list("versionList"), QStringList({"1", "2"}));
        const auto slotNames = [this] {
            QStringList names;
            for (QQuickItem *slot : itemsNamed(rootItem(), "gdtfSlot"))
                names << slot->property("slotName").toString();
            return names;
        };
        QTRY_COMPARE(slotNames(), QStringList({"Open", "Red"}));
        QVERIFY(QMetaObject::invokeMethod(m_page, "versionClicked", Q_ARG(QVariant, 1)));
        // The list of wheel names is the same for both versions. A page that rebuilt its slots
        // only when that list changes would go on showing the two slots of version 1.
        QCOMPARE(list("wheelNames"), QStringList({"Gobo"}));
        QTRY_COMPARE(slotNames(), QStringList({"Blue", "Green", "Amber"}));
        QCOMPARE(itemsNamed(rootItem(), "gdtfSlotImage").size(), 0);
        // Going back checks the other direction too: three slots become two and the picture
        // returns.
        QVERIFY(QMetaObject::invokeMethod(m_page, "versionClicked", Q_ARG(QVariant, 0)));
        QTRY_COMPARE(slotNames(), QStringList({"Open", "Red"}));
        QCOMPARE(itemsNamed(rootItem(), "gdtfSlotImage").size(), 1);
    }

    // A slot whose picture the library refuses (its header declares more pixels than
    // the page may decode) shows its colour: the page is offered no picture for it
    // and shows no broken one.
    void refusedSlotPictureShowsItsColour()
    {
        GdtfBuilder builder;
        builder.description(gdtfDescription("Huge", "0xF8", true))
            .file("thumbnail.png", png(Qt::blue))
            .file("wheels/open.png", GdtfBuilder::picture(60000, 60000));
        QString error;
        QVERIFY2(builder.write(GdtfLibrary::userFolder() + "/Maker@Huge@1.gdtf", &error), qPrintable(error));
        table()->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled());
        QTRY_VERIFY(list("rangeList").contains("Huge"));
        QVERIFY(call("rangeClicked", {int(list("rangeList").indexOf("Huge"))}));
        QCOMPARE(child("gdtfFixtureText")->property("text").toString(), QString("Fixture : Huge"));
        QTRY_COMPARE(itemsNamed(rootItem(), "gdtfSlot").size(), 2);
        const QList<QQuickItem *> slotItems = itemsNamed(rootItem(), "gdtfSlot");
        QCOMPARE(slotItems.at(0)->property("slotName").toString(), QString("Open"));
        QCOMPARE(slotItems.at(0)->property("image").toString(), QString());
        // "0.3127,0.3290,100" is the D65 white point at full luminance, so the slot falls back to
        // plain white.
        QCOMPARE(slotItems.at(0)->property("color").value<QColor>(), QColor("#ffffff"));
        QCOMPARE(itemsNamed(slotItems.at(0), "gdtfSlotImage").size(), 0);
        QCOMPARE(slotItems.at(1)->property("color").value<QColor>(), QColor("#ff0000"));
        // No picture of the page failed to load (Image.Error).
        QCoreApplication::processEvents();
        // Hidden items are included here, since a picture that failed to load might have been
        // hidden.
        for (QQuickItem *picture : itemsNamed(rootItem(), "gdtfSlotImage", false))
            QVERIFY2(picture->property("status").toInt() != 3, qPrintable(picture->property("source").toString()));
        // The fixture itself is read: only its picture is left out.
        for (QQuickItem *line : itemsNamed(rootItem(), "gdtfRefusedLine"))
            QVERIFY2(!line->property("text").toString().contains("Huge"), qPrintable(line->property("text").toString()));
        // What was left out of it is told.
        QStringList partly;
        for (QQuickItem *line : itemsNamed(rootItem(), "gdtfPartlyReadLine"))
            partly << line->property("text").toString();
        QVERIFY2(partly.contains("Partly read: Maker@Huge@1: 1 refused wheel slot pictures"), qPrintable(partly.join('\n')));
    }
};

// Creates the application object before the test object runs; initTestCase() casts it to
// QGuiApplication. The moc file has to be included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestGdtfPage)
#include "tst_GdtfPage.moc"
