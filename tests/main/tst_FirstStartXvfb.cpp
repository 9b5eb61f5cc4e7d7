#include <QtTest>

#include <optional>

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

// A first start of the real program under a virtual X server, without a window
// manager and under one, as a new user meets it: no sync mode stored. The first-start window must
// be visible with nothing over it (the splash waits hidden), a click on its OK, as
// the user makes it, must store both modes and lead to the main window.
class TestFirstStartXvfb : public QObject
{
    Q_OBJECT

    static constexpr int ScreenWidth = 1280;
    static constexpr int ScreenHeight = 1024;
    // Every wait below ends as soon as its condition holds; the deadline only tells a
    // hang from a slow start. The sanitized program on a loaded two-core machine took
    // more than two minutes to build its main window behind the first-start one, so a
    // start may take up to ten minutes and each of its steps up to all of them.
    static constexpr int DeadlineMs = 600000;
    static constexpr int ToolDeadlineMs = 60000;

    QString m_display;

    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XAUTHORITY"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        return env;
    }

    // Runs one xdotool command; its output in *output.
    bool xdotool(const QStringList &arguments, QString *output = nullptr) const
    {
        QProcess tool;
        tool.setProcessEnvironment(clientEnvironment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(ToolDeadlineMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
        return true;
    }

    // The first visible window of that exact name: 0 when the search found none, nothing
    // when the search itself failed (it can, for a window destroyed while it looks).
    std::optional<quint32> lookUpWindow(const QString &name) const
    {
        QProcess tool;
        tool.setProcessEnvironment(clientEnvironment());
        tool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                               QLatin1Char('^') + QRegularExpression::escape(name) + QLatin1Char('$')});
        if (!tool.waitForFinished(ToolDeadlineMs) || tool.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        const QString ids = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
        const bool quiet = tool.readAllStandardError().trimmed().isEmpty();
        if (tool.exitCode() == 0 && !ids.isEmpty())
            return ids.split(QLatin1Char('\n')).first().toUInt();
        if (tool.exitCode() == 1 && ids.isEmpty() && quiet)
            return 0u;
        return std::nullopt;
    }

    // The first visible window of that exact name, 0 when there is none or the search failed.
    quint32 visibleWindow(const QString &name) const { return lookUpWindow(name).value_or(0); }

    // True once a search found no such window; a failed search is asked again.
    bool noWindow(const QString &name) const
    {
        std::optional<quint32> found;
        return QTest::qWaitFor([&] { return (found = lookUpWindow(name)).has_value(); }, ToolDeadlineMs) && *found == 0;
    }

    // The child of the root that holds the window: the window itself without a window
    // manager, its frame under one.
    static quint32 topLevelOf(xcb_connection_t *connection, quint32 window)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        for (int depth = 0; depth < 16; ++depth) {
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
            if (!tree)
                return 0;
            const xcb_window_t parent = tree->parent;
            free(tree);
            if (parent == root)
                return window;
            window = parent;
        }
        return 0;
    }

    // The window's rectangle on the screen.
    static QRect screenRect(xcb_connection_t *connection, quint32 window)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        QRect rect;
        if (geometry && origin)
            rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        free(geometry);
        free(origin);
        return rect;
    }

    // The viewable top-level windows in stacking order, bottom first, with their
    // rectangles on the screen.
    static QList<QPair<quint32, QRect>> stack(xcb_connection_t *connection)
    {
        QList<QPair<quint32, QRect>> windows;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (!tree)
            return windows;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t *attributes =
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            xcb_get_geometry_reply_t *geometry =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                windows.append({children[i], QRect(geometry->x, geometry->y, geometry->width, geometry->height)});
            free(attributes);
            free(geometry);
        }
        free(tree);
        return windows;
    }

    // Why the window is not in front of everything it overlaps; empty when it is.
    static QString coveredBy(xcb_connection_t *connection, quint32 client)
    {
        const quint32 window = topLevelOf(connection, client);
        const QList<QPair<quint32, QRect>> windows = stack(connection);
        qsizetype position = -1;
        for (qsizetype i = 0; i < windows.size(); ++i)
            if (windows.at(i).first == window)
                position = i;
        if (position < 0)
            return QStringLiteral("not viewable");
        for (qsizetype i = position + 1; i < windows.size(); ++i)
            if (windows.at(i).second.intersects(windows.at(position).second))
                return QStringLiteral("window %1 at %2,%3 %4x%5 lies over it")
                    .arg(windows.at(i).first)
                    .arg(windows.at(i).second.x())
                    .arg(windows.at(i).second.y())
                    .arg(windows.at(i).second.width())
                    .arg(windows.at(i).second.height());
        return QString();
    }

private slots:
    void firstStartWindowInFront_data()
    {
        QTest::addColumn<QString>("windowManager");
        QTest::newRow("no window manager") << QString();
        QTest::newRow("openbox") << QStringLiteral("openbox");
    }
    void firstStartWindowInFront()
    {
        QFETCH(QString, windowManager);
        if (!windowManager.isEmpty() && QStandardPaths::findExecutable(windowManager).isEmpty())
            QSKIP(qPrintable(windowManager + QStringLiteral(" is not installed (scripts/setup installs it)")));
        for (const char *tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(QLatin1String(tool))));
        // Fresh data and settings for each start: each one is a first start.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const char *dir : {"ProgramData", "tmp", "config", "home"})
            QVERIFY(QDir(root.path()).mkpath(QLatin1String(dir)));
        const QString settingsFile = root.filePath(QStringLiteral("config/Pellam/Kordane.conf"));
        {
            // No sync mode: the first start.
            QSettings settings(settingsFile, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Logging/LogLevel"), QStringLiteral("Debug"));
        }

        // A server of our own on a free display, which it names on its output.
        QProcess server;
        server.setChildProcessModifier([] { ::setsid(); });
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted(ToolDeadlineMs));
        auto stopServer = qScopeGuard([&] {
            ::kill(-pid_t(server.processId()), SIGKILL);
            server.waitForFinished(10000);
        });
        QVERIFY(QTest::qWaitFor([&] { return server.canReadLine() || server.state() != QProcess::Running; }, DeadlineMs));
        const QString number = QString::fromLatin1(server.readLine()).trimmed();
        QVERIFY2(!number.isEmpty(), qPrintable(QString::fromLocal8Bit(server.readAllStandardError())));
        m_display = QLatin1Char(':') + number;
        xcb_connection_t *connection = xcb_connect(qPrintable(m_display), nullptr);
        QVERIFY(connection && !xcb_connection_has_error(connection));
        auto closeConnection = qScopeGuard([&] { xcb_disconnect(connection); });

        QProcess manager;
        auto stopManager = qScopeGuard([&] {
            if (manager.state() != QProcess::NotRunning) {
                manager.kill();
                manager.waitForFinished(10000);
            }
        });
        if (!windowManager.isEmpty()) {
            manager.setProcessEnvironment(clientEnvironment());
            manager.setProcessChannelMode(QProcess::MergedChannels);
            manager.start(windowManager, {});
            QVERIFY(manager.waitForStarted(ToolDeadlineMs));
            // Running once it owns the screen's window-manager selection.
            const QByteArray selection = "WM_S0";
            QVERIFY(QTest::qWaitFor([&] {
                xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
                    connection, xcb_intern_atom(connection, 0, quint16(selection.size()), selection.constData()), nullptr);
                if (!atom)
                    return false;
                xcb_get_selection_owner_reply_t *owner =
                    xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
                const bool owned = owner && owner->owner != XCB_NONE;
                free(owner);
                free(atom);
                return owned;
            }, DeadlineMs));
        }

        QProcess program;
        QProcessEnvironment env = clientEnvironment();
        env.insert(QStringLiteral("ProgramData"), root.filePath(QStringLiteral("ProgramData")));
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setChildProcessModifier([] { ::setsid(); });
        program.start(QStringLiteral(ORBANIS_BINARY_DIR "/app/orbanis"), {});
        QVERIFY(program.waitForStarted(ToolDeadlineMs));
        auto stopProgram = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                ::kill(-pid_t(program.processId()), SIGKILL);
                program.waitForFinished(10000);
            }
        });
        QString log;
        auto output = [&] { return log += QString::fromLocal8Bit(program.readAll()); };

        quint32 dialog = 0;
        QVERIFY2(QTest::qWaitFor([&] { return (dialog = visibleWindow(QStringLiteral("Cloud Sync Settings"))) != 0
                                             || program.state() != QProcess::Running; }, DeadlineMs),
                 qPrintable(output()));
        QVERIFY2(dialog != 0, qPrintable(output()));
        // In front when it appears, and still once the program has settled.
        QString covered = coveredBy(connection, dialog);
        QVERIFY2(covered.isEmpty(), qPrintable(covered));
        QTest::qWait(1000);
        covered = coveredBy(connection, dialog);
        QVERIFY2(covered.isEmpty(), qPrintable(covered));
        QVERIFY2(noWindow(QStringLiteral("ORBANIS")), "the main window waits for the answer");

        // OK sits in the window's lower right corner, 16 px in (96 dpi).
        const QRect rect = screenRect(connection, dialog);
        QVERIFY(!rect.isEmpty());
        const QPoint ok = rect.bottomRight() - QPoint(16 + 66 / 2, 16 + 26 / 2);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(ok.x()),
                         QString::number(ok.y())}));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));

        // The main window is looked for until it shows once: under a window manager it
        // is mapped again when its frameless style is applied, so a second look may
        // fall between the two.
        quint32 mainWindow = 0;
        static_cast<void>(QTest::qWaitFor([&] { return (mainWindow = visibleWindow(QStringLiteral("ORBANIS"))) != 0
                                                     || program.state() != QProcess::Running; }, DeadlineMs));
        QVERIFY2(mainWindow != 0, qPrintable(output()));
        // Gone, and still gone a moment later: one search alone can miss a window that is
        // being taken down.
        QVERIFY2(QTest::qWaitFor([&] {
            return noWindow(QStringLiteral("Cloud Sync Settings"))
                   && (QTest::qWait(300), noWindow(QStringLiteral("Cloud Sync Settings")));
        }, DeadlineMs), qPrintable(output()));
        QSettings settings(settingsFile, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("firmwarefiles_SyncMode")).toString(), QStringLiteral("Auto-Download Latest Only"));
        QCOMPARE(settings.value(QStringLiteral("partsfinderfiles_SyncMode")).toString(), QStringLiteral("Manual Download Only"));
        QVERIFY(program.state() == QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestFirstStartXvfb)
#include "tst_FirstStartXvfb.moc"
