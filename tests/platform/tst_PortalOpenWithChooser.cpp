#include <QtTest>

#include <QDBusConnection>

#include "platform/PortalOpenWithChooser.h"

// The desktop portal's application chooser where the desktop offers none: a session
// bus that cannot be reached gives false at once and nothing is left waiting.
class TestPortalOpenWithChooser : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // before the first use of the session bus in this process
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + m_dir.filePath("no-bus").toUtf8());
    }

    void noSessionBusGivesFalse()
    {
        QFile file(m_dir.filePath("manual.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
        file.close();
        PortalOpenWithChooser chooser(std::chrono::milliseconds(500));
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
        QVERIFY(!chooser.openWith(file.fileName()));
        QVERIFY(!chooser.openWith(m_dir.filePath("missing.pdf")));
    }
};

QTEST_GUILESS_MAIN(TestPortalOpenWithChooser)
#include "tst_PortalOpenWithChooser.moc"
