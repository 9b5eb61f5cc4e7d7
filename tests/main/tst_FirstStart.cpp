#include <QtTest>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>

#include "main/AppInitializer.h"
#include "utility/Utils.h"
#include "utility/WindowsLogger.h"

// Stands in for the cloud download object: the first-start window only starts it.
class SyncStandIn : public QObject
{
    Q_OBJECT
public:
    // Compared with 1 after OK, so a second start from the same click would fail the row as surely
    // as none.
    int starts = 0;
    Q_INVOKABLE void startCloudSync() { ++starts; }
};

// The first-start window as main shows it when a sync mode was never chosen: the
// real QML with the application's registrations, a stand-in cloud object and a
// stand-in main window that loads when the window closes.
class TestFirstStart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QQmlApplicationEngine *m_engine = nullptr;
    AppInitializer *m_initializer = nullptr;

    // QSettings can be neither copied nor moved; returning the temporary directly builds it in the
    // caller, which a named local would not allow.
    static QSettings store() { return QSettings(QStringLiteral("Pellam"), QStringLiteral("Kordane")); }

    static QQuickItem *child(QQuickView *view, const char *name)
    {
        return view->rootObject() ? view->rootObject()->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
    }

    static bool click(QQuickView *view, QQuickItem *target)
    {
        if (!target)
            return false;
        // In a QQuickView scene coordinates are window coordinates, which is what mouseClick
        // expects, so nested items need no further offset.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile main(m_dir.filePath("main.qml"));
        QVERIFY(main.open(QIODevice::WriteOnly));
        main.write("import QtQuick\nimport QtQuick.Window\n"
                   "Window { width: 200; height: 100; visible: true; title: \"stand-in main window\" }\n");
        main.close();
        // The path must stay valid until the last row has loaded it, which is why the folder is a
        // member and not a local.
        qputenv("ORBANIS_MAIN_QML", m_dir.filePath("main.qml").toLocal8Bit());

        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        m_initializer = new AppInitializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()),
                                           m_engine, [] { return false; });
        m_initializer->registerQmlTypes();
    }

    // Stored choices (null: key absent), the positions picked in the two boxes
    // (-1: left alone) and the texts stored by OK.
    void chooseAndConfirm_data()
    {
        QTest::addColumn<QString>("storedFw");
        QTest::addColumn<QString>("storedPf");
        QTest::addColumn<int>("fwIndexShown");
        QTest::addColumn<int>("pfIndexShown");
        QTest::addColumn<int>("fwPick");
        QTest::addColumn<int>("pfPick");
        QTest::addColumn<QString>("fwStored");
        QTest::addColumn<QString>("pfStored");

        // A null string, not an empty one: isNull() later decides whether the key is written, and
        // an empty text would be stored as a value.
        const QString absent;
        QTest::newRow("defaults") << absent << absent << 1 << 1 << -1 << -1
                                  << "Auto-Download Latest Only" << "Manual Download Only";
        QTest::newRow("both changed") << absent << absent << 1 << 1 << 0 << 0
                                      << "Auto-Download All" << "Auto-Download All";
        QTest::newRow("one stored, kept") << "Manual Download Only" << absent << 2 << 1 << -1 << -1
                                          << "Manual Download Only" << "Manual Download Only";
        // The unknown text shows as index 0, yet OK must keep "Every other day" because that box
        // was not picked; the other box, picked at 0, stores "Auto-Download All". Storing whatever
        // the box shows would fail here.
        QTest::newRow("unknown stored text") << "Every other day" << absent << 0 << 1 << -1 << 0
                                             << "Every other day" << "Auto-Download All";
    }

    void chooseAndConfirm()
    {
        QFETCH(QString, storedFw);
        QFETCH(QString, storedPf);
        QFETCH(int, fwIndexShown);
        QFETCH(int, pfIndexShown);
        QFETCH(int, fwPick);
        QFETCH(int, pfPick);
        QFETCH(QString, fwStored);
        QFETCH(QString, pfStored);

        {
            QSettings settings = store();
            settings.clear();
            if (!storedFw.isNull())
                settings.setValue("firmwarefiles_SyncMode", storedFw);
            if (!storedPf.isNull())
                settings.setValue("partsfinderfiles_SyncMode", storedPf);
        }
        // rootObjects() returns a list by value, so deleting while looping is fine. A main window
        // left from the previous row would break the empty check before OK and the count of 1
        // after it.
        for (QObject *root : m_engine->rootObjects())
            delete root;

        SyncStandIn sync;
        QQmlContext *context = m_engine->rootContext();
        context->setContextProperty("screenDpiX", 1.0);
        context->setContextProperty("screenDpiY", 1.0);
        context->setContextProperty("syncWithCloud", &sync);
        Utils utils(context);
        context->setContextProperty("utils", &utils);
        // The connection ends after its first signal, so one row loads at most one main window.
        connect(&utils, &Utils::initialCloudSyncDialogClosed, m_engine,
                [this] { AppInitializer::loadMainWindow(m_engine, nullptr); }, Qt::SingleShotConnection);

        utils.showInitialCloudSyncDialog();
        // The QPointer turns null when the view is destroyed, which lets the end of the row wait
        // for the deletion itself.
        QPointer<QQuickView> view = utils.initialCloudSyncDialog();
        QVERIFY(view);
        QCOMPARE(view->status(), QQuickView::Ready);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(child(view, "initialCloudSyncTitle")->property("text").toString(), QStringLiteral("Cloud Sync Settings"));

        QQuickItem *fwBox = child(view, "fwSyncModeBox");
        QQuickItem *pfBox = child(view, "pfSyncModeBox");
        QVERIFY(fwBox && pfBox);
        QCOMPARE(fwBox->property("count").toInt(), 3);
        QCOMPARE(pfBox->property("count").toInt(), 2);
        QCOMPARE(fwBox->property("currentIndex").toInt(), fwIndexShown);
        QCOMPARE(pfBox->property("currentIndex").toInt(), pfIndexShown);
        // A pick as the box reports one made by the user.
        for (auto [box, pick] : {std::pair{fwBox, fwPick}, std::pair{pfBox, pfPick}}) {
            if (pick < 0)
                continue;
            box->setProperty("currentIndex", pick);
            // Setting the index from code does not count as a user's choice, so the signal is
            // raised by hand. The argument type must match the signal's int, or invokeMethod finds
            // nothing and returns false.
            QVERIFY(QMetaObject::invokeMethod(box, "activated", Q_ARG(int, pick)));
        }
        QVERIFY(m_engine->rootObjects().isEmpty());

        QVERIFY(click(view, child(view, "initialCloudSyncOk")));
        QCOMPARE(store().value("firmwarefiles_SyncMode").toString(), fwStored);
        QCOMPARE(store().value("partsfinderfiles_SyncMode").toString(), pfStored);
        QCOMPARE(sync.starts, 1);
        // Utils lets go of the window at once, while the view may be deleted later from the event
        // loop, hence the retrying check that follows.
        QVERIFY(!utils.initialCloudSyncDialog());
        QTRY_VERIFY(view.isNull());
        // Closing the window let the main window load.
        QCOMPARE(m_engine->rootObjects().size(), 1);
        QCOMPARE(m_engine->rootObjects().first()->property("title").toString(), QStringLiteral("stand-in main window"));
    }
};

QTEST_MAIN(TestFirstStart)
#include "tst_FirstStart.moc"
