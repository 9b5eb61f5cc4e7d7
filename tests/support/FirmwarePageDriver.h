#pragma once

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include "main/Controller.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"

// Drives the firmware page of the program in tests: packages made by package
// creation and imported the way the frame's menu imports them, selection by names
// through the page's own list handlers, and the dialogs' buttons pressed with the
// mouse.
namespace FirmwarePageDriver {

struct Package
{
    QString series;
    QString fixture;
    QString version;
    QString type;                // the descriptor's Manufacturer
    bool viaDmx = true;
    bool viaNetwork = false;
    QByteArray firmware;         // empty: "image " + version
    QString firmwareName;        // empty: version + ".MU3"
    QByteArray bank;             // empty: no bank file
    QString bankName = QStringLiteral("usb.bank");
    QByteArray k7;               // empty: no K7 file
    QString k7Name = QStringLiteral("k7.bin");
    QString bootMode = QStringLiteral("0");
    QStringList models{QStringLiteral("1a2b")};
    QString bootModel;

    QString key() const { return series + "_" + fixture + "_" + version + ".TovrekFirmware"; }
};

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// Makes the package with package creation and moves it out of the library into
// `work`; returns its path there (empty, with a reason, on failure).
inline QString makePackage(const QString &work, const Package &p, QString *why)
{
    const QString name = p.firmwareName.isEmpty() ? p.version + ".MU3" : p.firmwareName;
    const QByteArray image = p.firmware.isEmpty() ? "image " + p.version.toUtf8() : p.firmware;
    const QString folder = work + "/make_" + p.fixture;
    QDir().mkpath(folder);
    const QString fw = writeFile(folder + "/" + name, image);
    const QString bank = p.bank.isEmpty() ? QString() : writeFile(folder + "/" + p.bankName, p.bank);
    const QString k7 = p.k7.isEmpty() ? QString() : writeFile(folder + "/" + p.k7Name, p.k7);
    ParseXML creator;
    const QString key = creator.createXMLAndCompressFile(p.series, p.fixture, p.version, fw, p.bootMode, p.type,
                                                         QString(), bank, k7, p.models, p.bootModel, p.viaDmx,
                                                         p.viaNetwork);
    if (key != p.key()) {
        *why = "package creation gave \"" + key + "\"";
        return {};
    }
    const QString root = LibraryPaths::localRoot(LibraryPaths::Library::Firmware);
    const QString made = root + "/" + p.series + "/" + p.fixture + "/" + p.version + "/" + key;
    QFile::remove(work + "/" + key);
    if (!QFile::rename(made, work + "/" + key)) {
        *why = "the made package cannot be moved out of the library";
        return {};
    }
    QDir(root + "/" + p.series + "/" + p.fixture + "/" + p.version).removeRecursively();
    return work + "/" + key;
}

// Makes the package in `work`, imports it through the controller and waits until the
// library lists it; false with a reason when any step fails.
inline bool importPackage(Controller *controller, const QString &work, const Package &p, QString *why)
{
    const QString path = makePackage(work, p, why);
    if (path.isEmpty())
        return false;
    const QString key = p.key();
    controller->importFile(QUrl::fromLocalFile(path).toString());
    if (!QTest::qWaitFor([&] { return controller->getFwListMap().contains(key); }, 20000)) {
        *why = "the import did not list " + key;
        return false;
    }
    controller->clearLastImportFilePath();
    return true;
}

inline int rowNamed(QObject *model, const QByteArray &role, const QString &name)
{
    auto *m = qobject_cast<QAbstractItemModel *>(model);
    if (!m)
        return -1;
    const int id = m->roleNames().key(role, -1);
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->data(m->index(row, 0), id).toString() == name)
            return row;
    return -1;
}

// Selects a version as clicks on the three lists do; false when a name is not listed.
inline bool select(QObject *page, const QString &series, const QString &fixture, const QString &version)
{
    auto model = [page](const char *name) { return page->property(name).value<QObject *>(); };
    const int s = rowNamed(model("seriesModel"), "SeriesName", series);
    if (s < 0 || !QMetaObject::invokeMethod(page, "seriesClicked", Q_ARG(QVariant, s)))
        return false;
    const int f = rowNamed(model("fixtureModel"), "FixtureName", fixture);
    if (f < 0 || !QMetaObject::invokeMethod(page, "fixtureClicked", Q_ARG(QVariant, f)))
        return false;
    const int v = rowNamed(model("versionModel"), "VersionName", version);
    if (v < 0 || !QMetaObject::invokeMethod(page, "versionClicked", Q_ARG(QVariant, v)))
        return false;
    return model("versionModel")->property("fileName").toString()
           == series + "_" + fixture + "_" + version + ".TovrekFirmware";
}

inline void collectItems(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item)
        return;
    out.append(item);
    for (QQuickItem *child : item->childItems())
        collectItems(child, out);
}

// The shown button labelled `text` inside an item (a dialog's content, a page).
inline QQuickItem *buttonIn(QQuickItem *root, const QString &text)
{
    QList<QQuickItem *> items;
    collectItems(root, items);
    for (QQuickItem *item : std::as_const(items))
        if (item->isVisible() && item->property("lbl_text").toString() == text
            && item->metaObject()->indexOfSignal("clickedList()") >= 0)
            return item;
    return nullptr;
}

// A left click in the middle of the item, as the user makes it, once the item has a
// size and stays where it is (a dialog just shown is laid out on the next frame).
inline bool click(QQuickItem *item)
{
    if (!item || !item->window() || !item->isVisible() || !item->isEnabled())
        return false;
    auto centre = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
    QPoint last(-1, -1);
    const bool settled = QTest::qWaitFor(
        [&] {
            const QPoint now = centre();
            const bool same = now == last && item->width() > 0 && item->height() > 0;
            last = now;
            if (!same)
                QTest::qWait(20);
            return same;
        },
        5000);
    if (!settled)
        return false;
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre());
    return true;
}

// Presses a dialog's button: "ok", "cancel", "yes" or "no" (by its current label).
inline bool press(QObject *dialog, const char *which)
{
    if (!dialog || !dialog->property("visible").toBool())
        return false;
    const QString label = dialog->property(QByteArray(which) + "Text").toString();
    return click(buttonIn(dialog->property("contentItem").value<QQuickItem *>(), label));
}

} // namespace FirmwarePageDriver
