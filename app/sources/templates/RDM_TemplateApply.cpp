#include "templates/RDM_TemplateApply.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <limits>

#include "templates/Ipv4Sequence.h"
#include "LogMacros.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/table/RDM_ParameterEditRules.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_NackReason.h"
#include "rdm/transport/RDM_Packet.h"
#include "templates/RDM_FixtureTemplateModel.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateParameterTable.h"
#include "utility/DocumentsFolder.h"
#include "rdm/transport/RDM_Links.h"
#include "rdm/workers/RDM_DeferredSetOutcome.h"
#include "rdm/workers/RDM_SetReadBack.h"

std::atomic<bool> RDM_TemplateApply::s_abort{false};

namespace RDM_TemplateApplyDetail {
const QString kPreparing = QStringLiteral("Preparing Please wait ......,");
const QString kApplying = QStringLiteral("Applying Settings Template To ");
const QString kTempFile = QStringLiteral("TempFile.json");
const QString kFactoryDefaultFile = QStringLiteral("Factory Default.json");
// Why a limit entry of a template that also resets the limits does not hold its value.
const QString kResetOverrides = QStringLiteral("the template resets the limits");
constexpr int kSetTries = 2;
constexpr int kAddressReadTries = 10;
// The progress text while the fixtures' footprints are read before the auto-increment
// page opens: the fixtures read so far of those to read.
const QString kReadingFootprints = QStringLiteral("Reading fixture footprints %1/%2");
// Footprint reads out at once on a link that overlaps exchanges. A node holds only a few
// requests while its RDM line is busy and drops the rest, and the run does not know
// which fixtures share a node: a few at a time, the next sent as soon as one is over.
constexpr int kFootprintReadsAtOnce = 8;
// While footprint reads are out, the run looks for their answers (and a cancel) this often.
constexpr int kFootprintSliceMs = 20;
// The "IP Address Mode" value that hands the address to the "IP Address" entry.
constexpr int kSequentialMode = 2;

// The footprint in a GET reply to `heldPid` (DMX_PERSONALITY_DESCRIPTION of `mode`, else
// DEVICE_INFO); none when the reply is no ACK of it or holds none.
std::optional<int> footprintIn(const RDM_Packet &reply, quint16 heldPid, std::optional<int> mode)
{
    if (reply.responseType() != RDM_Packet::RESPONSE_TYPE_ACK || reply.heldPid() != heldPid)
        return std::nullopt;
    const quint8 *data = reply.parameterData();
    if (mode && reply.pdl() >= 3 && data[0] == *mode)
        return data[1] << 8 | data[2];
    if (!mode && reply.pdl() >= 12)  // DEVICE_INFO: the footprint is bytes 10 and 11
        return data[10] << 8 | data[11];
    return std::nullopt;
}

// The footprint the mode list's text at `place` ends with ("3: Extended 24ch"); none when
// the list has no such place or its text names none. A footprint is 16 bits in RDM: a
// longer number in a mode's text is no footprint.
std::optional<int> listedFootprint(const QStringList &modes, qint64 place)
{
    if (place < 0 || place >= modes.size())
        return std::nullopt;
    QString last = modes[int(place)].split(QLatin1Char(' ')).last();
    last.remove(QStringLiteral("ch"));
    bool ok = false;
    const qint64 f = last.toLongLong(&ok);
    return ok && f > 0 && f <= 65535 ? std::optional<int>(int(f)) : std::nullopt;
}

// Why a request went nowhere, as the report gives it: the RDM page's cells' text for
// the nack of RDM_ChangeConversion (kNotSent, kNodeSilent, kSendRefused).
QString notSentText(qint32 nack)
{
    return RDM_NackReason::outcomeReason(nack, 0);
}

// The same for a link the user stopped (left the RDM pages): it stays open and sends
// nothing until RDM is started on it again.
const QString kLinkStopped = RDM_NackReason::linkStoppedReason();
// The link stopped itself: a write failed for good (no network to send on). The user
// stopped nothing, and nothing handed to the link since has gone out.
// A request the network refused on the spot says the same.
const QString kLinkSendFailed = notSentText(RDM_ChangeConversion::kSendRefused);
// The same for a request out when the link failed: whether it went out is not known.
const QString kLinkFailedUnconfirmed = QStringLiteral("not confirmed: the fixture's link failed to send");

// Why nothing goes out on a stopped link, as the report gives it.
QString stoppedText(const RDM_Communication &link)
{
    return link.sendFailed() ? kLinkSendFailed : kLinkStopped;
}

// Why a read the program had to do after an acknowledged SET was not done, or cut
// short; empty when the link still works (the fixture did not answer it).
QString readCutText(const RDM_Communication &link)
{
    if (!link.isAborted())
        return {};
    return link.sendFailed() ? QStringLiteral("the fixture's link failed to send")
                             : QStringLiteral("the fixture's link was stopped");
}

QByteArray interfaceOne()
{
    return QByteArray("\x00\x00\x00\x01", 4);
}

// The entries that a reset of the pan and tilt limits overrides.
bool isLimitEntry(const QString &name)
{
    const TemplateParameterTable::Accepts *accepts = TemplateParameterTable::accepts(name);
    return accepts
           && (accepts->encoder == TemplateParameterTable::Encoder::EnableLimits
               || accepts->encoder == TemplateParameterTable::Encoder::Limit);
}

QList<ApplyFixture> checkedFixtures(RDM_FixtureTemplateModel *table, const QString &model)
{
    return table ? table->getSelectedFixtures(model) : QList<ApplyFixture>();
}

// Whether a row holds one of the run's fixtures.
bool holdsRunFixture(const DetectedFixturesData &row, const QList<ApplyFixture> &fixtures)
{
    return std::any_of(fixtures.cbegin(), fixtures.cend(), [&row](const ApplyFixture &f) {
        return row.subDeviceMap.value(f.uid).contains(f.subDevice);
    });
}

// The DMX modes of the run's fixtures: those of the first row holding one of them
// (rows a change record moved are no longer checked), else of the first checked row.
QStringList firstCheckedModes(RDM_FixtureTemplateModel *table, const QString &model)
{
    if (!table)
        return {};
    const QList<ApplyFixture> fixtures = table->getSelectedFixtures(model);
    for (const DetectedFixturesData &row : table->rows())
        if (holdsRunFixture(row, fixtures) && !row.dmxModeList.isEmpty())
            return row.dmxModeList;
    return table->getAvaialbeDMXModesList(table->getSelectedRow());
}

// A group's or entry's name as the notes give it: a name a file made very long is cut,
// so that a note stays a line.
QString shortName(const QString &name)
{
    constexpr int kLongest = 64;
    return name.size() <= kLongest ? name : name.left(kLongest) + QStringLiteral("...");
}

// A flag as stored: absent reads false; none when it holds another JSON type.
std::optional<bool> flagOf(const QJsonObject &parameter, const QString &key)
{
    const QJsonValue value = parameter.value(key);
    if (value.isUndefined())
        return false;
    if (value.isBool())
        return value.toBool();
    return std::nullopt;
}

// The largest current footprint among the run's fixtures (and the checked rows'): a
// row holds fixtures of one model in any mode, and the user gives any fixture any
// auto-increment row, so every row's block must hold the largest.
int checkedFootprint(RDM_FixtureTemplateModel *table, const QString &model)
{
    int footprint = 0;
    if (!table)
        return footprint;
    QSet<QPair<qint64, int>> run;
    for (const ApplyFixture &f : table->getSelectedFixtures(model))
        run.insert({f.uid, f.subDevice});
    for (const DetectedFixturesData &row : table->rows())
        for (auto it = row.subDeviceMap.cbegin(); it != row.subDeviceMap.cend(); ++it)
            for (int sub : it.value())
                if (row.selectValue || run.contains({it.key(), sub}))
                    footprint = qMax(footprint, int(row.footprintOf(it.key(), sub)));
    return footprint;
}
} // namespace RDM_TemplateApplyDetail


RDM_TemplateApply::RDM_TemplateApply(RDM_Communication *cable, RDM_Communication *artNet,
                                     RDM_FixtureTemplateModel *table, QString fixtureModelName, QString templateFileName, QObject *parent)
    : RDM_TemplateApply(cable, artNet,
                        RDM_TemplateApplyDetail::checkedFixtures(table, fixtureModelName), RDM_TemplateApplyDetail::firstCheckedModes(table, fixtureModelName), RDM_TemplateApplyDetail::checkedFootprint(table, fixtureModelName),
                        DocumentsFolder::path(), fixtureModelName, templateFileName, parent)
{
}

RDM_TemplateApply::RDM_TemplateApply(RDM_Communication *cable, RDM_Communication *artNet,
                                     QList<ApplyFixture> fixtures, QStringList modeList, int currentFootprint,
                                     QString folder, QString fixtureModelName, QString templateFileName,
                                     QObject *parent)
    : QObject(parent), m_fixtures(std::move(fixtures)), m_templateFileName(std::move(templateFileName)),
      m_fixtureModelName(std::move(fixtureModelName)), m_folder(std::move(folder)), m_modeList(std::move(modeList)),
      m_currentFootprint(currentFootprint), m_cable(cable), m_artNet(artNet)
{
    s_abort = false;
    for (const ApplyFixture &f : std::as_const(m_fixtures)) {
        m_report.addFixture(f.uid, f.subDevice);
        m_subDevicesOf[f.uid].append(f.subDevice);
        if (isCableConnection(f.connectionType))
            m_onCable.insert(f.uid);
    }
    m_thread = new QThread;
    connect(m_thread, &QThread::started, this, &RDM_TemplateApply::applyTemplate);
    moveToThread(m_thread);
}

RDM_TemplateApply::~RDM_TemplateApply()
{
    stopThread();
}

void RDM_TemplateApply::shareQueuedAnswers(std::shared_ptr<QueuedAnswerMemory> memory)
{
    if (memory)
        m_queuedAnswers = std::move(memory);
}

void RDM_TemplateApply::startThread()
{
    if (m_thread && !m_thread->isRunning())
        m_thread->start(QThread::InheritPriority);
}

void RDM_TemplateApply::stopThread()
{
    if (!m_thread)
        return;
    if (m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
    delete m_thread;
    m_thread = nullptr;
}

void RDM_TemplateApply::requestAbort()
{
    s_abort = true;
}

bool RDM_TemplateApply::abortRequested()
{
    return s_abort.load();
}

bool RDM_TemplateApply::isFactoryDefaultFile(const QString &templateFileName)
{
    const QStringList pieces = QFileInfo(templateFileName).fileName().split(QLatin1Char('_'));
    // The template's name is the last piece: manufacturer and model may hold "_".
    if (pieces.size() >= 3)
        return SettingsTemplateFile::hasJsonSuffix(pieces.last())
               && SettingsTemplateFile::withoutJsonSuffix(pieces.last())
                      == SettingsTemplateFile::withoutJsonSuffix(RDM_TemplateApplyDetail::kFactoryDefaultFile);
    return QFileInfo(templateFileName).fileName() != RDM_TemplateApplyDetail::kTempFile;
}

void RDM_TemplateApply::refuse(const QString &reason)
{
    LOG_WARN("Template entry refused: ", reason);
    m_refusals.append(reason);
}

void RDM_TemplateApply::refusedBy(qint64 uid, int subDevice, const QString &parameter, const QString &why)
{
    m_report.refused(uid, subDevice, parameter, why);
    LOG_WARN("Template entry refused: ", TemplateApplyReport::fixtureText(uid, subDevice) + QStringLiteral(" refused ")
                                              + parameter
                                              + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
}

void RDM_TemplateApply::unansweredBy(qint64 uid, int subDevice, const QString &parameter, bool wentOut)
{
    const bool waitCancelled = std::exchange(m_waitCancelled, false);
    const QString notSent = std::exchange(m_notSent, QString());
    if (std::exchange(m_notCarried, false))
        cutOnCable(uid, subDevice);
    if (leftRig(uid, subDevice)) {
        // The program heard the fixture leave while the request was out: it went out,
        // and whether the fixture took it is not known.
        m_report.leftDuring(uid, subDevice, parameter);
        LOG_WARN("Template entry not confirmed: ", TemplateApplyReport::fixtureText(uid, subDevice)
                                                       + QStringLiteral(" left the rig during ") + parameter);
        return;
    }
    if (waitCancelled) {
        // The fixture answered the SET with ACK_TIMER and may still act on it.
        cancelledBy(uid, subDevice, parameter, QStringLiteral("the fixture"));
        return;
    }
    if (!notSent.isEmpty()) {
        // Nothing went out: the fixture keeps its value, and it is not its silence.
        m_report.notApplied(uid, subDevice, parameter, notSent);
        LOG_WARN("Template entry not applied: ",
                 TemplateApplyReport::fixtureText(uid, subDevice) + QStringLiteral(" ") + parameter
                     + QStringLiteral(" ") + notSent);
        return;
    }
    if (wentOut)
        m_report.sentUnanswered(uid, subDevice, parameter);
    else
        m_report.noAnswer(uid, subDevice, parameter);
    LOG_WARN("Template entry not applied: ",
             TemplateApplyReport::fixtureText(uid, subDevice) + QStringLiteral(" gave no answer to ") + parameter);
}

void RDM_TemplateApply::cancelledBy(qint64 uid, int subDevice, const QString &parameter, const QString &confirmer)
{
    m_report.cancelled(uid, subDevice, parameter);
    LOG_WARN("Template entry not applied: ", TemplateApplyReport::fixtureText(uid, subDevice)
                                                 + QStringLiteral(" cancelled before ") + confirmer
                                                 + QStringLiteral(" confirmed ") + parameter);
}

void RDM_TemplateApply::forgetOutcome(int fixture)
{
    if (fixture < 0 || fixture >= m_fixtures.size())
        return;
    const std::pair<qint64, int> key{m_fixtures[fixture].uid, m_fixtures[fixture].subDevice};
    m_report.forget(key.first, key.second);
    // A leave it came back from, and the cable that cut it short, belong to the outcome
    // forgotten; the fixture's other sub-devices keep theirs.
    const QMutexLocker lock(&m_leftMutex);
    m_returned.remove(key);
    m_cableCut.remove(key);
}

void RDM_TemplateApply::fixtureLeft(qlonglong uid, ushort subDevice)
{
    const QMutexLocker lock(&m_leftMutex);
    QSet<int> &left = m_left[uid];
    if (left.contains(subDevice))
        return;
    left.insert(subDevice);
    // Heard while the cable is out: the program forgets every fixture on it, which
    // tells nothing of what the fixture did before the cable went.
    if (m_cableOut && m_onCable.contains(uid))
        m_leftWithCable[uid].insert(subDevice);
}

void RDM_TemplateApply::fixtureBack(qlonglong uid)
{
    const QMutexLocker lock(&m_leftMutex);
    const auto it = m_left.constFind(uid);
    if (it == m_left.cend())
        return;
    // Sub-device 0 left with all its sub-devices.
    QSet<int> left = it.value();
    left.subtract(m_leftWithCable.take(uid));
    for (int subDevice : m_subDevicesOf.value(uid))
        if (left.contains(0) || left.contains(subDevice))
            m_returned.insert({uid, subDevice});
    m_left.erase(it);
}

void RDM_TemplateApply::cableConnectionChanged(bool connected)
{
    const QMutexLocker lock(&m_leftMutex);
    if (connected) {
        m_cableOut = false;
        return;
    }
    if (m_cableOut)
        return;
    m_cableOut = true;
    ++m_cableLosses;
    LOG_WARN("Settings template: the Orbanis Cable was disconnected during the run");
}

void RDM_TemplateApply::cutOnCable(qint64 uid, int subDevice)
{
    const QMutexLocker lock(&m_leftMutex);
    const int loss = m_cableOut ? m_cableLosses - 1 : m_cableLosses;
    const auto it = m_cableCut.constFind({uid, subDevice});
    if (it == m_cableCut.cend() || *it > loss)
        m_cableCut.insert({uid, subDevice}, loss);
}

TemplateApplyReport RDM_TemplateApply::report() const
{
    // A leave is heard some time after the fixture went (the next search, a poll): an
    // exchange that gave up first was most likely with a fixture already gone. Until the
    // report is read it is still open to what the program has heard since. A leave
    // heard while the cable is out is the program forgetting the cable's fixtures, which
    // says nothing of an exchange that gave up before: the cable, if it cut that short,
    // is named for it instead.
    TemplateApplyReport report = m_report;
    const QMutexLocker lock(&m_leftMutex);
    for (auto it = m_left.cbegin(); it != m_left.cend(); ++it)
        for (int subDevice : it.value())
            if (!m_leftWithCable.value(it.key()).contains(subDevice))
                report.heardLeaving(it.key(), subDevice);
    for (const auto &[uid, subDevice] : m_returned)
        report.heardLeavingOf(uid, subDevice);
    // So is the cable's disconnection: a transfer fails at once, the loss is heard after.
    for (auto it = m_cableCut.cbegin(); it != m_cableCut.cend(); ++it)
        if (m_cableLosses > it.value())
            report.cutByCable(it.key().first, it.key().second);
    return report;
}

bool RDM_TemplateApply::leftRig(qint64 uid, int subDevice) const
{
    const QMutexLocker lock(&m_leftMutex);
    const auto it = m_left.constFind(uid);
    return it != m_left.cend() && (it->contains(0) || it->contains(subDevice));
}

void RDM_TemplateApply::takeTemplateModel(const QJsonObject &document)
{
    m_templateManufacturer = document.value(QStringLiteral("Manufacturer Name")).toString();
    m_templateModel = document.value(QStringLiteral("Model Name")).toString();
}

bool RDM_TemplateApply::keptOut(int index, const QString &entry)
{
    const ApplyFixture &f = m_fixtures[index];
    if (f.connected && leftRig(f.uid, f.subDevice)) {
        m_report.notConnected(f.uid, f.subDevice, entry);
        // The program forgets every fixture on a cable it hears gone.
        bool cableOut = false;
        {
            const QMutexLocker lock(&m_leftMutex);
            cableOut = m_cableOut;
        }
        if (cableOut && isCableConnection(f.connectionType))
            cutOnCable(f.uid, f.subDevice);
        return true;
    }
    if (!f.connected) {
        // No link is guessed for it: the user hears at once that it is gone.
        if (m_report.outcomeOf(f.uid, f.subDevice) != TemplateApplyReport::Outcome::NotConnected) {
            m_report.notConnected(f.uid, f.subDevice);
            LOG_WARN("Template not applied: ", TemplateApplyReport::fixtureText(f.uid, f.subDevice),
                     " is no longer connected");
        }
        return true;
    }
    // Compared exactly, as the template list offers a template only for its own maker and
    // model: a template of another one would write values meant for other hardware.
    if (!m_templateManufacturer.isEmpty() && !m_templateModel.isEmpty() && f.manufacturer == m_templateManufacturer
        && f.model == m_templateModel)
        return false;
    const auto named = [](const QString &manufacturer, const QString &model) {
        return manufacturer.isEmpty() && model.isEmpty() ? QStringLiteral("unknown")
                                                         : manufacturer + QLatin1Char(' ') + model;
    };
    const QString why = m_templateManufacturer.isEmpty() || m_templateModel.isEmpty()
                            ? QStringLiteral("the template names no manufacturer and model")
                            : QStringLiteral("the template is for %1, the fixture is %2")
                                  .arg(named(m_templateManufacturer, m_templateModel), named(f.manufacturer, f.model));
    if (m_report.outcomeOf(f.uid, f.subDevice) != TemplateApplyReport::Outcome::Refused) {
        m_report.refusedWhole(f.uid, f.subDevice, why);
        LOG_WARN("Template not applied: ", TemplateApplyReport::fixtureText(f.uid, f.subDevice), " ", why);
    }
    return true;
}

QString RDM_TemplateApply::parameterName(const SetRDMParameter &parameter) const
{
    return m_parameterName.isEmpty() ? QStringLiteral("PID 0x") + QString::number(RDM_Pid::wire(parameter.pid), 16)
                                     : m_parameterName;
}

RDM_Communication *RDM_TemplateApply::transportFor(int connectionType) const
{
    return RDM_Links::transportFor(connectionType, m_cable, m_artNet);
}

void RDM_TemplateApply::reportProgress(int percent)
{
    if (m_autoIncrement)
        emit setAutoIncProgress(percent, false);
    else
        emit sendSettingsTemplateProgressMessage(RDM_TemplateApplyDetail::kApplying + m_fixtureModelName, percent);
}

// ---- the run -----------------------------------------------------------------------

void RDM_TemplateApply::applyTemplate()
{
    const QString path = m_folder + QLatin1Char('/') + m_templateFileName;
    emit sendSettingsTemplateProgressMessage(RDM_TemplateApplyDetail::kPreparing, 0);
    if (m_folder.isEmpty() || !QFile::exists(path) || m_fixtures.isEmpty()) {
        LOG_INFO("Settings template not applied: ", path, m_fixtures.size());
        // The file may have gone since the template was chosen (deleted or renamed in
        // the list, or by another program): the user hears why nothing happened.
        m_report.nothingApplied(m_fixtures.isEmpty()
                                    ? QStringLiteral("no fixture to apply it to")
                                    : QStringLiteral("the template file %1 is not there (deleted or renamed?)")
                                          .arg(QFileInfo(m_templateFileName).fileName()));
        emit sendSettingsTemplateCompleted(false);
        return;
    }
    if (isFactoryDefaultFile(m_templateFileName)) {
        // The factory file is another model's too when it names one.
        takeTemplateModel(SettingsTemplateFile::read(path));
        const bool done = runFactorySequence();
        emit sendSettingsTemplateCompleted(done && m_refusals.isEmpty() && m_report.allApplied());
        return;
    }
    m_state.staticAddress = false;
    collectApplyAndSupportedParametersByFixtureModel();
    // A damaged template applies nothing, and that is no success.
    if (m_templateUnreadable) {
        LOG_WARN("Settings template cannot be read, nothing applied: ", path);
        m_report.nothingApplied(QStringLiteral("the template cannot be read (cut short, not JSON or too large)"));
        emit sendSettingsTemplateCompleted(false);
        return;
    }
    m_anySent = false;
    if (m_applyList.isEmpty()) {
        LOG_INFO("Settings template holds no entry to apply: ", path);
        m_report.nothingToApply();
        emit sendSettingsTemplateCompleted(false);
        return;
    }
    if (m_autoIncrement) {
        if (!readBlockFootprint() || abortRequested()) {
            // Cancelled before the page opened: nothing was written, and the run ends
            // saying so for every fixture.
            LOG_INFO("Settings template cancelled before auto increment: ", path);
            notSentFrom(0, -1);
            emit sendSettingsTemplateCompleted(false);
            return;
        }
        // The auto-increment page drives the run from here on, from the GUI thread.
        moveToThread(QCoreApplication::instance()->thread());
        emit showAutoIncrement();
        return;
    }
    for (int i = 0; i < m_applyList.size(); ++i) {
        const bool ok = applyTemplateParametersToFixturesOneByOne(i, -1);
        LOG_INFO("ret val ", ok);
        if (!ok) {
            notSentFrom(i + 1, -1);
            emit sendSettingsTemplateCompleted(false);
            return;
        }
    }
    // Entries that each had nothing to send (a Sequential mode without an address, no
    // reset of the limits) leave the fixtures as they were: no success either.
    if (!m_anySent && m_refusals.isEmpty() && m_report.allApplied()) {
        LOG_INFO("Settings template sent nothing: ", path);
        m_report.nothingToApply();
    }
    // Complete only when every fixture took every entry.
    emit sendSettingsTemplateCompleted(m_refusals.isEmpty() && m_report.allApplied());
}

bool RDM_TemplateApply::runFactorySequence()
{
    SetRDMParameter all;
    for (int i = 0; i < m_fixtures.size(); ++i)
        if (!keptOut(i, QStringLiteral("Factory Defaults")))
            all.addTarget(m_fixtures[i].uid, m_fixtures[i].subDevice, m_fixtures[i].connectionType);
    if (all.deviceList.isEmpty())
        return true;  // every fixture was told why it gets nothing
    m_stepCount = 3;
    struct Step
    {
        quint16 pid;
        int length;
        const char *name;
    };
    const Step steps[] = {{RDM_Pid::held(RDM_Pid::FACTORY_DEFAULTS), 0, "Factory Defaults"},
                          // An empty label (no data): 32 zero bytes would be kept as the label.
                          {RDM_Pid::held(RDM_Pid::DEVICE_LABEL), 0, "Fixture Label"},
                          {SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, 5, "IP Address"}};
    // A cancelled sequence: the steps not reached are not sent to any fixture.
    const auto notReached = [this, &steps](int from) {
        for (int j = from; j < 3; ++j)
            for (int i = 0; i < m_fixtures.size(); ++i)
                if (!keptOut(i, QString::fromLatin1(steps[j].name)))
                    m_report.notSent(m_fixtures[i].uid, m_fixtures[i].subDevice, QString::fromLatin1(steps[j].name));
    };
    for (int i = 0; i < 3; ++i) {
        if (s_abort) {
            notReached(i);
            return false;
        }
        SetRDMParameter p = all;
        p.pid = steps[i].pid;
        p.length = quint8(steps[i].length);
        p.data.fill(0);
        m_parameterName = QString::fromLatin1(steps[i].name);
        if (!setParameterToFixture(p, i)) {
            notReached(i + 1);
            return false;
        }
    }
    return true;
}

bool RDM_TemplateApply::collectApplyAndSupportedParametersByFixtureModel()
{
    if (s_abort)
        return false;
    m_applyList.clear();
    m_autoIncrementColumns.clear();
    m_autoIncrement = false;
    m_overflow = false;
    if (m_folder.isEmpty())
        return false;
    const QJsonObject document = SettingsTemplateFile::read(m_folder + QLatin1Char('/') + m_templateFileName);
    m_templateUnreadable = document.isEmpty();
    takeTemplateModel(document);
    m_autoIncrementColumns.append(QStringLiteral("Model"));
    bool universeApplied = false;
    const bool addressVoid = addressVoidByMode(document);
    const QStringList groups = document.keys();
    for (const QString &group : groups) {
        const QJsonObject parameters = document.value(group).toObject();
        if (!document.value(group).isObject() || parameters.isEmpty())
            continue;
        const QStringList names = parameters.keys();
        for (const QString &name : names) {
            const QJsonObject p = parameters.value(name).toObject();
            const std::optional<bool> apply = RDM_TemplateApplyDetail::flagOf(p, QStringLiteral("Apply"));
            const std::optional<bool> support = RDM_TemplateApplyDetail::flagOf(p, QStringLiteral("Support"));
            // Unticked or unsupported as stored; a flag that cannot be read is neither.
            if ((apply && !*apply) || (support && !*support))
                continue;
            // Only what the window shows, where it shows it, is applied: an entry it has
            // no row for (an older "Subnet Mask", a name in another group) stays in the
            // file as it is and is named with why.
            const TemplateParameterTable::Row *row = TemplateParameterTable::row(name);
            if (!row || group != QLatin1String(row->group)) {
                const QString why = QStringLiteral("%1 / %2: left out, the template window does not show it")
                                        .arg(RDM_TemplateApplyDetail::shortName(group),
                                             RDM_TemplateApplyDetail::shortName(name));
                if (m_report.leftOut(why))
                    LOG_WARN("Template entry skipped: ", why);
                continue;
            }
            // As the window shows it: disabled, whatever its tick, and so not sent.
            if (addressVoid && name == QLatin1String("IP Address")) {
                LOG_INFO("Template entry skipped: IP Address (the template's IP Address Mode is not Sequential)");
                continue;
            }
            ApplyParameter entry;
            entry.pid = SettingsTemplateFile::parsePid(p.value(QStringLiteral("PID")).toString()).value_or(0);
            entry.name = name;
            const QJsonValue value = p.value(QStringLiteral("Value"));
            entry.readable = value.isString();
            entry.value = value.toString();
            // The auto-increment flags count only where the window shows their box; one
            // held elsewhere (true, or not a flag at all) is named as left out.
            const TemplateParameterTable::IncrementBox box = TemplateParameterTable::incrementBox(name);
            const auto boxFlag = [&](const QString &flag, bool shown) -> std::optional<bool> {
                if (shown)
                    return RDM_TemplateApplyDetail::flagOf(p, flag);
                const QJsonValue held = p.value(flag);
                if (!held.isUndefined() && held != QJsonValue(false)) {
                    const QString why = QStringLiteral("%1 / %2: %3 left out, the template window does not show it")
                                            .arg(RDM_TemplateApplyDetail::shortName(group), name, flag);
                    if (m_report.leftOut(why))
                        LOG_WARN("Template flag skipped: ", why);
                }
                return false;
            };
            const std::optional<bool> increment = boxFlag(QStringLiteral("Auto Increment Enable"),
                                                          box != TemplateParameterTable::IncrementBox::None);
            const std::optional<bool> overflow =
                boxFlag(QStringLiteral("OverFlow Enable"), box == TemplateParameterTable::IncrementBox::Address);
            for (const auto &[flag, read] : {std::pair{"Apply", apply}, std::pair{"Support", support},
                                             std::pair{"Auto Increment Enable", increment},
                                             std::pair{"OverFlow Enable", overflow}})
                if (!read && entry.unreadableFlag.isEmpty())
                    entry.unreadableFlag = QString::fromLatin1(flag);
            if (!entry.unreadableFlag.isEmpty()) {
                // Sent as a fixed value it could give every fixture the same address;
                // left out it would be dropped unsaid: it is refused with why.
                entry.readable = false;
                entry.value.clear();
            } else {
                if (*increment) {
                    m_autoIncrementColumns.append(name);
                    m_autoIncrement = true;
                }
                // The window shows the start address's box unticked without the
                // increment, whatever "OverFlow Enable" holds.
                if (*overflow && *increment)
                    m_overflow = true;
            }
            m_applyList.append(entry);
            if (name == QLatin1String("DMX Universe"))
                universeApplied = true;
        }
    }
    if (m_autoIncrementColumns.contains(QStringLiteral("DMX Start Address"))) {
        m_autoIncrementColumns.append(QStringLiteral("Last Used"));
        if (universeApplied && !m_autoIncrementColumns.contains(QStringLiteral("DMX Universe")))
            m_autoIncrementColumns.append(QStringLiteral("DMX Universe"));
    }
    m_autoIncrementColumns.append(QStringLiteral("Done"));
    m_stepCount = int(qMax<qsizetype>(1, m_applyList.size()));
    return !m_applyList.isEmpty();
}

bool RDM_TemplateApply::addressVoidByMode(const QJsonObject &document)
{
    // The mode's stored value decides, ticked or not, as it decides whether the window
    // lets the address be edited; a template without the mode keeps its address.
    for (auto group = document.constBegin(); group != document.constEnd(); ++group) {
        const QJsonValue mode = group.value().toObject().value(QStringLiteral("IP Address Mode"));
        if (mode.isObject()) {
            const QJsonValue value = mode.toObject().value(QStringLiteral("Value"));
            return !(value.isString() && value.toString().trimmed() == QString::number(RDM_TemplateApplyDetail::kSequentialMode));
        }
    }
    return false;
}

void RDM_TemplateApply::notSentFrom(int index, int fIndex)
{
    // A fixture given nothing of the template is already said to be so.
    for (int j = qMax(0, index); j < m_applyList.size(); ++j)
        for (int i = 0; i < m_fixtures.size(); ++i)
            if ((fIndex == -1 || fIndex == i) && !keptOut(i, m_applyList[j].name))
                m_report.notSent(m_fixtures[i].uid, m_fixtures[i].subDevice, m_applyList[j].name);
}

bool RDM_TemplateApply::applyTemplateParametersToFixturesOneByOne(int index, int fIndex)
{
    if (index < 0 || index >= m_applyList.size())
        return false;
    if (fIndex != -1 && (fIndex < 0 || fIndex >= m_fixtures.size()))
        return false;
    if (s_abort) {
        // Cancelled before this entry went to anyone.
        notSentFrom(index, fIndex);
        return false;
    }
    const ApplyParameter entry = m_applyList[index];
    m_parameterName = entry.name;
    const qint64 count = qMax<qint64>(1, m_applyList.size());
    SetRDMParameter parameter;
    parameter.pid = entry.pid;
    QList<int> visited;
    if (fIndex == -1)
        for (int i = 0; i < m_fixtures.size(); ++i)
            visited.append(i);
    else
        visited.append(fIndex);

    const bool universe = entry.name == QLatin1String("DMX Universe");
    bool universeSent = false;
    bool universeCancelled = false;  // an ArtAddress kept from its node by a cancel
    // The Art-Net fixtures asked for a universe, with the port-address each was sent.
    QList<int> universeFixtures;
    QList<std::pair<qint64, quint16>> universeAsked;
    const quint64 mark = universe && m_artNet ? m_artNet->portAddressMark() : 0;
    bool anyKeptOut = false;
    for (int i : std::as_const(visited)) {
        const ApplyFixture &f = m_fixtures[i];
        if (keptOut(i, entry.name)) {
            anyKeptOut = true;
            continue;
        }
        if (universe && isEthernetConnection(f.connectionType)) {
            // Art-Net fixtures take their universe from the node through ArtAddress.
            const auto value = entry.readable ? TemplateParameterEncoding::universeForArtNet(entry.value) : std::nullopt;
            if (!value) {
                const QString why = entry.readable
                                        ? QStringLiteral("DMX Universe \"%1\" refused: outside 1..32768").arg(entry.value)
                                        : TemplateParameterEncoding::unreadableText(entry);
                if (!universeSent)
                    refuse(why);
                m_report.refusedBeforeSending(f.uid, f.subDevice, entry.name, why);
                universeSent = true;
                continue;
            }
            universeSent = true;
            // Sent from this thread, as the run's SETs are: a cancel before it keeps it
            // from the node, and nothing of the run is left in another queue to reach
            // the node after the run has ended.
            if (s_abort) {
                universeCancelled = true;
                m_report.notSent(f.uid, f.subDevice, entry.name);
                continue;
            }
            // A stopped link sends no ArtAddress: the node is never asked.
            if (m_artNet && m_artNet->isAborted()) {
                m_notSent = RDM_TemplateApplyDetail::stoppedText(*m_artNet);
                unansweredBy(f.uid, f.subDevice, entry.name, false);
                continue;
            }
            m_anySent = true;
            if (m_artNet)
                m_artNet->sendArtAddress(f.uid, *value);
            universeFixtures.append(i);
            universeAsked.append({f.uid, *value});
            continue;
        }
        if (entry.name == QLatin1String("DMX Mode") && modeDiffers(i, entry)) {
            anyKeptOut = true;
            continue;
        }
        if (entry.name == QLatin1String("DMX Start Address") && outgrowsAddressBlock(i, entry)) {
            anyKeptOut = true;
            continue;
        }
        parameter.addTarget(f.uid, f.subDevice, f.connectionType);
    }
    if (!universeAsked.isEmpty())
        confirmUniverses(universeFixtures, universeAsked, mark);
    if (parameter.deviceList.isEmpty()) {
        if (universeCancelled)
            return false;
        if (universeSent || anyKeptOut) {
            reportProgress(int(qint64(index + 1) * 100 / count));
            return true;
        }
        return false;
    }
    const TemplateParameterEncoding::Request request = TemplateParameterEncoding::encode(entry, m_state, true);
    if (request.kind == TemplateParameterEncoding::Request::Kind::Refused) {
        // Sent to none of them: every fixture it was meant for lacks it.
        refuse(request.reason);
        for (auto it = parameter.deviceList.cbegin(); it != parameter.deviceList.cend(); ++it)
            for (int sub : it.value())
                m_report.refusedBeforeSending(it.key(), sub, entry.name, request.reason);
        reportProgress(int(qint64(index + 1) * 100 / count));
        return true;
    }
    if (request.kind == TemplateParameterEncoding::Request::Kind::Skip) {
        // A limit entry after the template's reset of the limits is not sent: the
        // fixtures do not get its value, and the run does not count it as applied.
        if (m_state.resetLimits && RDM_TemplateApplyDetail::isLimitEntry(entry.name))
            for (auto it = parameter.deviceList.cbegin(); it != parameter.deviceList.cend(); ++it)
                for (int sub : it.value())
                    overriddenByReset(it.key(), sub, entry.name);
        reportProgress(int(qint64(index + 1) * 100 / count));
        return true;
    }
    if (entry.name == QLatin1String("Fixture Label"))
        LOG_INFO("Fixture Label ", entry.value, " for ", fIndex);
    else if (entry.name == QLatin1String("Fixture ID"))
        LOG_INFO("Fixture ID ", entry.value, " for ", fIndex);
    parameter.pid = request.pid;
    parameter.length = quint8(request.data.size());
    std::copy(request.data.cbegin(), request.data.cend(), parameter.data.begin());
    // A text longer than a fixture holds goes out cut: a fixture that takes it holds
    // less than the template says, and is not counted as having applied it.
    const TemplateParameterTable::Accepts *accepts = TemplateParameterTable::accepts(entry.name);
    const QByteArray whole = entry.value.toUtf8();
    if (accepts && accepts->encoder == TemplateParameterTable::Encoder::Text && request.data.size() < whole.size())
        m_askedWhole = whole;
    const auto sent = qScopeGuard([this] { m_askedWhole.clear(); });
    const bool went = setParameterToFixture(parameter, index);
    if (accepts && accepts->encoder == TemplateParameterTable::Encoder::ResetLimits)
        undoneByReset(parameter, index);
    return went;
}

bool RDM_TemplateApply::modeDiffers(int index, const ApplyParameter &entry)
{
    // The template holds the mode by its place in the mode list of the fixtures it was
    // made with; the same number in a fixture with other modes is another mode, with
    // another footprint, and would be reported as applied.
    bool ok = false;
    const int place = entry.readable ? entry.value.trimmed().toInt(&ok) : -1;
    if (!ok || place < 0 || place >= m_modeList.size() || place > 254 || m_modeList.at(place).isEmpty())
        return false;
    const ApplyFixture &f = m_fixtures[index];
    RDM_Communication *link = transportFor(f.connectionType);
    if (!link)
        return false;
    const int mode = place + 1;
    RDM_Packet frame;
    if (!exchange(link, frame, f.uid, f.subDevice, RDM_Packet::GET_COMMAND,
                  RDM_Pid::held(RDM_Pid::DMX_PERSONALITY_DESCRIPTION), QByteArray(1, char(mode)),
                  RDM_TemplateApplyDetail::kSetTries))
        return false;
    QString why;
    if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
        if (RDM_NackReason::codeOf(frame) != RDM_Pid::NR_DATA_OUT_OF_RANGE)
            return false;
        why = QStringLiteral("it has no mode %1").arg(mode);
    } else {
        if (frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK || frame.pdl() < 3 || frame.parameterData()[0] != mode)
            return false;
        const quint16 footprint = quint16(frame.parameterData()[1] << 8 | frame.parameterData()[2]);
        const QString description = QString::fromLatin1(reinterpret_cast<const char *>(frame.parameterData() + 3),
                                                        frame.pdl() - 3);
        const QString its = QStringLiteral("%1: %2 %3ch").arg(mode).arg(description).arg(footprint);
        if (its == m_modeList.at(place))
            return false;
        why = QStringLiteral("its mode %1 is \"%2\", the template's is \"%3\"").arg(mode).arg(its, m_modeList.at(place));
    }
    const QString text = QStringLiteral("DMX Mode not sent to %1: %2")
                             .arg(TemplateApplyReport::fixtureText(f.uid, f.subDevice), why);
    m_report.refusedBeforeSending(f.uid, f.subDevice, entry.name, text);
    LOG_WARN("Template entry not sent: ", text);
    return true;
}

bool RDM_TemplateApply::outgrowsAddressBlock(int index, const ApplyParameter &entry)
{
    // A fixed address is the same for every fixture on purpose; only counted blocks must
    // not overlap.
    if (m_blockFootprint <= 0 || !m_autoIncrementColumns.contains(entry.name))
        return false;
    const ApplyFixture &f = m_fixtures[index];
    RDM_Communication *link = transportFor(f.connectionType);
    if (!link)
        return false;  // the SET finds no link either, and says so
    // Read as the address goes out: the template's own mode entry went out before it.
    RDM_Packet frame;
    constexpr int kFootprintEnd = 12;  // DEVICE_INFO: the footprint is bytes 10 and 11
    QString why;
    if (!exchange(link, frame, f.uid, f.subDevice, RDM_Packet::GET_COMMAND, RDM_Pid::held(RDM_Pid::DEVICE_INFO),
                  QByteArray(), RDM_TemplateApplyDetail::kSetTries)) {
        LOG_WARN("DMX Start Address not sent to ", TemplateApplyReport::fixtureText(f.uid, f.subDevice),
                 ": its footprint was not read");
        unansweredBy(f.uid, f.subDevice, entry.name, false);
        return true;
    }
    if (frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK || frame.pdl() < kFootprintEnd) {
        why = QStringLiteral("not sent: the fixture did not give its footprint");
    } else {
        const int footprint = frame.parameterData()[10] << 8 | frame.parameterData()[11];
        if (footprint <= m_blockFootprint)
            return false;
        why = QStringLiteral("not sent: the fixture takes %1 channels, its address block %2; it would overlap the "
                             "next block")
                  .arg(footprint)
                  .arg(m_blockFootprint);
    }
    refusedBy(f.uid, f.subDevice, entry.name, why);
    return true;
}

bool RDM_TemplateApply::readBlockFootprint()
{
    if (m_currentFootprint > 0 || !m_autoIncrementColumns.contains(QStringLiteral("DMX Start Address")))
        return true;
    // The template's mode, when it sets one: its footprint is the one the fixtures will
    // have when their addresses go out.
    std::optional<int> mode;
    for (const ApplyParameter &p : std::as_const(m_applyList)) {
        if (p.name != QLatin1String("DMX Mode") || !p.readable)
            continue;
        bool ok = false;
        const int place = p.value.trimmed().toInt(&ok);
        if (ok && RDM_TemplateApplyDetail::listedFootprint(m_modeList, place))
            return true;  // the mode list gives it
        if (ok && place >= 0 && place <= 254)
            mode = place + 1;
    }
    const quint16 pid = RDM_Pid::held(mode ? RDM_Pid::DMX_PERSONALITY_DESCRIPTION : RDM_Pid::DEVICE_INFO);
    const QByteArray data = mode ? QByteArray(1, char(*mode)) : QByteArray();
    // Only fixtures the template is written into count. Those on a link that overlaps
    // exchanges are asked a few at once; the others one after the other, between looks
    // at the answers of the first.
    QList<int> overlapped;
    QList<int> oneByOne;
    for (int i = 0; i < m_fixtures.size(); ++i) {
        const ApplyFixture &f = m_fixtures[i];
        if (!f.connected || leftRig(f.uid, f.subDevice) || f.manufacturer != m_templateManufacturer
            || f.model != m_templateModel)
            continue;
        RDM_Communication *link = transportFor(f.connectionType);
        if (link)
            (link->overlapsExchanges() ? overlapped : oneByOne).append(i);
    }
    const qsizetype total = overlapped.size() + oneByOne.size();
    qsizetype read = 0;
    const auto announce = [this, &read, total] {
        emit sendSettingsTemplateProgressMessage(RDM_TemplateApplyDetail::kReadingFootprints.arg(read).arg(total),
                                                 int(qint64(read) * 100 / qMax<qsizetype>(1, total)));
    };
    int largest = 0;
    // The fixtures that gave none, as the page names them, beside why.
    QStringList unread;
    QStringList unreadWhy;
    const QString silent = QStringLiteral("no answer or none given");
    // `why` none: the read went out; its answer tells, or a stopped link that cut it.
    const auto took = [&](int i, const RDM_Packet *reply, const QString &why = QString()) {
        const ApplyFixture &f = m_fixtures[i];
        const std::optional<int> footprint =
            reply ? RDM_TemplateApplyDetail::footprintIn(*reply, pid, mode) : std::nullopt;
        if (footprint) {
            largest = qMax(largest, *footprint);
        } else if (!leftRig(f.uid, f.subDevice)) {  // one heard leaving is not written at all
            const QString cut = why.isEmpty() && !reply
                                    ? RDM_TemplateApplyDetail::readCutText(*transportFor(f.connectionType))
                                    : QString();
            unread.append(TemplateApplyReport::fixtureText(f.uid, f.subDevice));
            unreadWhy.append(!why.isEmpty() ? why : cut.isEmpty() ? silent : QStringLiteral("no answer: ") + cut);
        }
        ++read;
        announce();
    };
    // A stopped link sends nothing: the fixture is not asked, and it is said why.
    const auto stopped = [&](int i) {
        RDM_Communication *link = transportFor(m_fixtures[i].connectionType);
        if (!link->isAborted())
            return false;
        took(i, nullptr, RDM_TemplateApplyDetail::stoppedText(*link));
        return true;
    };
    struct Open
    {
        int fixture;
        RDM_Communication *link;
        quint64 batch;
    };
    QList<Open> open;
    const auto dropOpen = [&open] {
        for (const Open &o : std::as_const(open))
            o.link->endExchanges(o.batch);
        open.clear();
    };
    if (total > 0)
        announce();
    qsizetype nextOverlapped = 0;
    qsizetype nextOneByOne = 0;
    while (read < total) {
        if (abortRequested()) {
            dropOpen();
            LOG_INFO("Auto increment: footprint read cancelled after ", read, " of ", total, " fixtures");
            return false;
        }
        while (open.size() < RDM_TemplateApplyDetail::kFootprintReadsAtOnce && nextOverlapped < overlapped.size()) {
            const int i = overlapped[nextOverlapped++];
            if (stopped(i))
                continue;
            const ApplyFixture &f = m_fixtures[i];
            RDM_Communication *link = transportFor(f.connectionType);
            QList<RDM_Packet> request(1);
            request[0].prepare(f.uid, RDM_Packet::GET_COMMAND, pid, quint8(data.size()),
                               reinterpret_cast<const quint8 *>(data.constData()), quint16(f.subDevice));
            const quint64 batch = link->beginExchanges(request);
            if (batch == 0)
                took(i, nullptr);  // nothing went out: the link is down
            else
                open.append({i, link, batch});
        }
        // One fixture of a link without overlap: its one exchange is bounded by the
        // link's answer wait. The answers of the others are then only looked at.
        int waitMs = RDM_TemplateApplyDetail::kFootprintSliceMs;
        if (nextOneByOne < oneByOne.size() && stopped(oneByOne[nextOneByOne])) {
            ++nextOneByOne;
            waitMs = 0;
        } else if (nextOneByOne < oneByOne.size()) {
            const int i = oneByOne[nextOneByOne++];
            const ApplyFixture &f = m_fixtures[i];
            RDM_Packet frame;
            frame.prepare(f.uid, RDM_Packet::GET_COMMAND, pid, quint8(data.size()),
                          reinterpret_cast<const quint8 *>(data.constData()), quint16(f.subDevice));
            RDM_Communication *link = transportFor(f.connectionType);
            const int result = link->send_And_Receive_RDM_Message(frame);
            took(i, result == RDM_Packet::ResultSuccess ? &frame : nullptr,
                 link->refusedOnTheSpot(result) ? RDM_TemplateApplyDetail::kLinkSendFailed
                     : QString());
            waitMs = 0;
        }
        for (qsizetype k = 0; k < open.size();) {
            bool over = false;
            std::optional<RDM_Packet> answer;
            // Refused on the spot by the network (no route to the fixture's node).
            bool notSent = false;
            // The wait goes to the first read out only: the others have had it meanwhile.
            for (const RDM_Communication::BatchReply &reply :
                 open[k].link->takeReplies(open[k].batch, k == 0 ? waitMs : 0, over)) {
                if (reply.result == RDM_Packet::ResultSuccess)
                    answer = reply.reply;
                notSent = notSent || reply.notSent;
            }
            const ApplyFixture &f = m_fixtures[open[k].fixture];
            if (!answer && !notSent && !over && !leftRig(f.uid, f.subDevice)) {
                ++k;
                continue;
            }
            open[k].link->endExchanges(open[k].batch);
            const int fixture = open[k].fixture;
            open.removeAt(k);
            took(fixture, answer ? &*answer : nullptr,
                 !answer && notSent ? RDM_TemplateApplyDetail::kLinkSendFailed : QString());
        }
    }
    LOG_INFO("Auto increment: no footprint was known, the fixtures give at most ", largest);
    m_currentFootprint = largest;
    // One line for each reason, the fixtures in the order they were read.
    QStringList whys;
    for (const QString &why : std::as_const(unreadWhy))
        if (!whys.contains(why))
            whys.append(why);
    for (const QString &why : std::as_const(whys)) {
        QStringList named;
        for (int k = 0; k < unread.size(); ++k)
            if (unreadWhy[k] == why)
                named.append(unread[k]);
        const QString text = QStringLiteral("No footprint read from %1 (%2): the address blocks hold %3 channels, "
                                            "each of these is checked when its row is written");
        const int channels = qMax(1, largest);
        LOG_WARN("Auto increment: ", text.arg(named.join(QStringLiteral(", ")), why).arg(channels));
        // The page shows the note: it names the first fixtures and how many more, the
        // log every one.
        m_report.note(text.arg(TemplateApplyReport::firstOf(named, TemplateApplyReport::kShownFixtures,
                                                             QStringLiteral(", ")),
                               why)
                          .arg(channels));
    }
    return true;
}

void RDM_TemplateApply::undoneByReset(const SetRDMParameter &reset, int index)
{
    // The limit entries read before the reset went out, and the reset then undid them in
    // every fixture that did not turn it down (one that left it unanswered may have
    // taken it). An entry that already failed keeps its own outcome.
    const QString resetName = m_applyList[index].name;
    for (auto it = reset.deviceList.cbegin(); it != reset.deviceList.cend(); ++it)
        for (int sub : it.value()) {
            const TemplateApplyReport::Outcome outcome = m_report.outcomeOf(it.key(), sub, resetName);
            if (outcome == TemplateApplyReport::Outcome::Refused || outcome == TemplateApplyReport::Outcome::NotSent)
                continue;
            for (int j = 0; j < index; ++j) {
                const QString &name = m_applyList[j].name;
                if (RDM_TemplateApplyDetail::isLimitEntry(name)
                    && m_report.outcomeOf(it.key(), sub, name) == TemplateApplyReport::Outcome::Applied)
                    overriddenByReset(it.key(), sub, name);
            }
        }
}

void RDM_TemplateApply::overriddenByReset(qint64 uid, int subDevice, const QString &parameter)
{
    m_report.notApplied(uid, subDevice, parameter, RDM_TemplateApplyDetail::kResetOverrides);
    LOG_WARN("Template entry not applied: ", TemplateApplyReport::fixtureText(uid, subDevice) + QStringLiteral(" ")
                                                 + parameter + QStringLiteral(" (")
                                                 + RDM_TemplateApplyDetail::kResetOverrides + QLatin1Char(')'));
}

void RDM_TemplateApply::confirmUniverses(const QList<int> &fixtures, const QList<std::pair<qint64, quint16>> &asked,
                                         quint64 mark)
{
    // The universe counts as applied only once the node states the new port-address for
    // the fixture's port; an ArtAddress it ignored or could not take is no success.
    RDM_Communication::PortAddressWait wait;
    // Fixtures that all left the rig meanwhile are not waited for any longer.
    wait.cancelled = [this, &fixtures] {
        return abortRequested() || std::all_of(fixtures.cbegin(), fixtures.cend(), [this](int i) {
                   return leftRig(m_fixtures[i].uid, m_fixtures[i].subDevice);
               });
    };
    // A fixture heard leaving is not waited for while the others are.
    wait.gone = [this, &fixtures](int k) {
        return leftRig(m_fixtures[fixtures[k]].uid, m_fixtures[fixtures[k]].subDevice);
    };
    wait.silentNodes = m_silentNodes;
    const QList<RDM_Communication::PortAddressAnswer> answers =
        m_artNet ? m_artNet->awaitPortAddresses(asked, mark, wait)
                 : QList<RDM_Communication::PortAddressAnswer>(asked.size());
    m_silentNodes = wait.silentNodes;
    // A stop of the link ends the wait as a cancel does: what went out may yet be taken.
    // A link that failed to send ended it by itself: nobody cancelled anything.
    const bool sendFailed = !abortRequested() && m_artNet && m_artNet->sendFailed();
    const bool cancelled = abortRequested() || (m_artNet && m_artNet->isAborted() && !sendFailed);
    for (int k = 0; k < fixtures.size(); ++k) {
        const ApplyFixture &f = m_fixtures[fixtures[k]];
        const RDM_Communication::PortAddressAnswer answer = answers.value(k);
        if (answer.kind == RDM_Communication::PortAddressAnswer::Taken)
            continue;
        if (answer.kind == RDM_Communication::PortAddressAnswer::Unaddressable)
            refusedBy(f.uid, f.subDevice, m_parameterName, RDM_Communication::PortAddressAnswer::unaddressableText());
        else if (answer.kind == RDM_Communication::PortAddressAnswer::NoAnswer && leftRig(f.uid, f.subDevice))
            unansweredBy(f.uid, f.subDevice, m_parameterName, true);  // reported as left during it
        else if (answer.kind == RDM_Communication::PortAddressAnswer::NoAnswer && sendFailed) {
            m_notSent = RDM_TemplateApplyDetail::kLinkFailedUnconfirmed;
            unansweredBy(f.uid, f.subDevice, m_parameterName, false);
        } else if (answer.kind == RDM_Communication::PortAddressAnswer::NoAnswer && cancelled)
            cancelledBy(f.uid, f.subDevice, m_parameterName, QStringLiteral("its node"));
        else if (answer.kind == RDM_Communication::PortAddressAnswer::OtherAddress)
            refusedBy(f.uid, f.subDevice, m_parameterName,
                      QStringLiteral("the node states universe %1").arg(int(answer.stated) + 1));
        else
            unansweredBy(f.uid, f.subDevice, m_parameterName,
                         answer.kind == RDM_Communication::PortAddressAnswer::NoAnswer);
    }
}

bool RDM_TemplateApply::exchange(RDM_Communication *link, RDM_Packet &frame, qint64 uid, int subDevice,
                                 quint8 commandClass, quint16 heldPid, const QByteArray &data, int tries)
{
    m_waitCancelled = false;
    m_notSent.clear();
    m_notCarried = false;
    // Whether any try left (was not refused on the spot by the network): only then may
    // the fixture have the request.
    bool anyTryLeft = false;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        // A stopped link sends nothing: the request is not tried at all.
        if (link->isAborted()) {
            m_notCarried = link == m_cable;
            m_notSent = link->getDeviceInitStatus() ? RDM_TemplateApplyDetail::stoppedText(*link)
                                                    : RDM_TemplateApplyDetail::notSentText(RDM_ChangeConversion::kNotSent);
            return false;
        }
        frame.prepare(uid, commandClass, heldPid, quint8(data.size()), reinterpret_cast<const quint8 *>(data.constData()),
                      quint16(subDevice));
        const int result = link->send_And_Receive_RDM_Message(frame);
        // On the cable, a failure is a transfer that did not go through (the cable gone,
        // its link stopped or closed); a fixture's silence times out.
        m_notCarried = link == m_cable && result == RDM_Packet::ResultFailed;
        // Refused on the spot by the network (no route to the fixture's node): that try
        // never left. Tried again as any failure; said as not sent when no try left.
        const bool refused = link->refusedOnTheSpot(result);
        anyTryLeft = anyTryLeft || !refused;
        if (!anyTryLeft)
            m_notSent = RDM_TemplateApplyDetail::kLinkSendFailed;
        else
            m_notSent.clear();
        if (result == RDM_Packet::ResultSuccess && frame.heldPid() == heldPid) {
            if (commandClass == RDM_Packet::SET_COMMAND && frame.responseType() == RDM_Packet::RESPONSE_TYPE_ACK_TIMER)
                return followAckTimer(link, frame, uid, subDevice, heldPid);
            return true;
        }
        LOG_CRITICAL(Q_FUNC_INFO, " failed ", result, " retrying .. ", attempt);
        LOG_CRITICAL(" set pid : 0x", QString::number(heldPid, 16), " get pid : 0x",
                     QString::number(frame.heldPid(), 16));
        if (abortRequested()) {
            // The request went out and the user cancelled before an answer came: what
            // ended the wait is the cancel, and the request is not sent again.
            m_waitCancelled = true;
            return false;
        }
        // Gone from the rig: it is asked nothing more.
        if (leftRig(uid, subDevice))
            break;
        // Its node does not answer, or its link is not open: another try would not go
        // out either. Any other failure may have gone out (the cable's, Art-Net's no reply).
        if (result == RDM_Packet::ResultNodeSilent) {
            m_notSent = RDM_TemplateApplyDetail::notSentText(RDM_ChangeConversion::kNodeSilent);
            break;
        }
        if (result == RDM_Packet::ResultFailed && !link->getDeviceInitStatus()) {
            m_notSent = RDM_TemplateApplyDetail::notSentText(RDM_ChangeConversion::kNotSent);
            break;
        }
        if (result == RDM_Packet::ResultFailed && link->isAborted()) {
            // Every try was refused on the spot before the link stopped: nothing went out.
            if (!anyTryLeft) {
                m_notSent = RDM_TemplateApplyDetail::stoppedText(*link);
                return false;
            }
            // The link failed to send while the request was out: the user stopped nothing,
            // and whether the request went out before the failure is not known.
            if (link->sendFailed()) {
                m_notSent = RDM_TemplateApplyDetail::kLinkFailedUnconfirmed;
                return false;
            }
            // Stopped while the request was out: it may have reached the fixture, and the
            // stop ended the wait for its answer. It is not sent again.
            m_waitCancelled = true;
            return false;
        }
        if (result == RDM_Packet::ResultSuccess)
            break;  // a reply for another parameter: no second try
    }
    return false;
}

bool RDM_TemplateApply::followAckTimer(RDM_Communication *link, RDM_Packet &frame, qint64 uid, int subDevice,
                                       quint16 heldPid)
{
    // The fixture acts later: its real answer (ACK or NACK) is fetched from its queue.
    const Fixture_ConnectionType type = link == m_artNet ? ETHERNET_ARTNET : USB_CABLE;
    // Background polling leaves the fixture's queue to this wait.
    link->beginUserRequest();
    const auto yielded = qScopeGuard([link] { link->endUserRequest(); });
    bool followUpNotSent = false;
    const auto outcome = RDM_DeferredSetOutcome::follow(
        *link, *m_queuedAnswers, type, uid, subDevice, heldPid, frame, RDM_DeferredSetOutcome::Rules(),
        [this, link, uid, subDevice] { return abortRequested() || leftRig(uid, subDevice) || link->isAborted(); },
        [this, uid](int namedSubDevice, const RDM_Packet &message) {
            emit queuedMessageTaken(uid, namedSubDevice, RDM_DeferredSetOutcome::frameBytes(message));
        },
        nullptr, &followUpNotSent);
    // A cancel of the run or a stop of the link ended the wait: the fixture may still act.
    // A link that failed to send ended it by itself, and a network that refused every ask
    // for the answer on the spot left it unasked: the SET went out, unconfirmed.
    const bool noAnswer = outcome == RDM_DeferredSetOutcome::Outcome::NoAnswer;
    if (noAnswer && !abortRequested() && (link->sendFailed() || followUpNotSent))
        m_notSent = RDM_TemplateApplyDetail::kLinkFailedUnconfirmed;
    else
        m_waitCancelled = noAnswer && (abortRequested() || link->isAborted());
    return outcome != RDM_DeferredSetOutcome::Outcome::NoAnswer;
}

bool RDM_TemplateApply::setParameterToFixture(SetRDMParameter &parameter, int index)
{
    const bool translate = parameter.pid == SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS
                           || parameter.pid == SetRDMParameter::PSEUDO_PID_SUBNET_MASK
                           || (parameter.pid == TemplateParameterTable::kAddressModePid && !m_state.staticAddress);
    std::optional<Ipv4Sequence> sequence;
    if (translate)
        sequence = Ipv4Sequence::parse(QStringLiteral("%1.%2.%3.%4.%5")
                                           .arg(parameter.data[0])
                                           .arg(parameter.data[1])
                                           .arg(parameter.data[2])
                                           .arg(parameter.data[3])
                                           .arg(parameter.data[4]));
    if (translate && !sequence) {
        const QString why = QStringLiteral("IP Address refused: prefix length %1").arg(parameter.data[4]);
        refuse(why);
        for (auto it = parameter.deviceList.cbegin(); it != parameter.deviceList.cend(); ++it)
            for (int sub : it.value())
                m_report.refusedBeforeSending(it.key(), sub, parameterName(parameter), why);
        return true;
    }
    m_anySent = m_anySent || !parameter.deviceList.isEmpty();
    const qint64 n = qMax<qint64>(1, parameter.deviceList.size());
    const qint64 count = qMax(1, m_stepCount);
    qint64 k = 0;
    int position = 0;  // fixtures given an address so far in this call
    bool cancelled = false;
    for (auto it = parameter.deviceList.cbegin(); it != parameter.deviceList.cend(); ++it) {
        ++k;
        const qint64 uid = it.key();
        for (int sub : it.value()) {
            // Gone since the entry started: it is asked nothing more, and said so.
            if (leftRig(uid, sub)) {
                m_report.notConnected(uid, sub, parameterName(parameter));
                continue;
            }
            // Cancelled: the fixture in progress was finished; this one and those after
            // it are not asked, and the progress does not count them.
            cancelled = cancelled || s_abort;
            if (cancelled) {
                m_report.notSent(uid, sub, parameterName(parameter));
                continue;
            }
            const int type = parameter.connectionTypes.value(uid).value(sub, Fixture_ConnectionType(-1));
            RDM_Communication *link = transportFor(type);
            if (!link) {
                // Its link is gone: the fixture was never asked and keeps its value.
                m_notSent = RDM_TemplateApplyDetail::notSentText(RDM_ChangeConversion::kNotSent);
                unansweredBy(uid, sub, parameterName(parameter), false);
                continue;
            }
            quint16 heldPid = parameter.pid;
            QByteArray data(reinterpret_cast<const char *>(parameter.data.data()), parameter.length);
            Ipv4Sequence::Address address{};
            if (translate) {
                heldPid = RDM_Pid::held(RDM_Pid::IPV4_STATIC_ADDRESS);
                const auto host = m_state.staticAddress ? sequence->host(position) : sequence->start();
                ++position;
                if (!host) {
                    refuse(QStringLiteral("IP Address refused for %1: the subnet of %2/%3 has no address left")
                               .arg(QString::number(uid, 16), Ipv4Sequence::text(sequence->start()))
                               .arg(sequence->prefixLength()));
                    m_report.refusedBeforeSending(uid, sub, parameterName(parameter),
                                                  QStringLiteral("IP Address refused: the subnet of %1/%2 has no address left")
                                                      .arg(Ipv4Sequence::text(sequence->start()))
                                                      .arg(sequence->prefixLength()));
                    continue;
                }
                address = *host;
                data = RDM_TemplateApplyDetail::interfaceOne()
                       + TemplateParameterEncoding::bytesOf({char(address[0]), char(address[1]), char(address[2]), char(address[3]),
                                    char(sequence->prefixLength())});
            }
            if (heldPid == RDM_Pid::held(RDM_Pid::PERFORM_SELFTEST) && !data.isEmpty()) {
                // The template keeps the test's place in the list; the fixture knows it by
                // its own number (0 would stop a test).
                const std::optional<quint8> number = selfTestNumber(uid, sub, quint8(data[0]), parameterName(parameter));
                if (!number)
                    continue;
                data[0] = char(*number);
            }
            RDM_Packet frame;
            ModifiedFixture record;
            record.hasChanges = 0;
            if (!exchange(link, frame, uid, sub, RDM_Packet::SET_COMMAND, heldPid, data, RDM_TemplateApplyDetail::kSetTries)) {
                // No valid answer: the fixture keeps its value and the run says so.
                unansweredBy(uid, sub, parameterName(parameter), true);
                continue;
            }
            const bool nack = frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON;
            if (nack) {
                refusedBy(uid, sub, parameterName(parameter), RDM_NackReason::text(RDM_NackReason::codeOf(frame)));
            }
            // What the fixture holds where it may have taken another value than asked. An
            // ACK_OVERFLOW to the static address leaves it unconfirmed whatever it holds:
            // the step that puts it to use is not sent after it.
            Held held;
            if (!nack && translate && unconfirmedByOverflow(frame, uid, sub, parameterName(parameter)))
                held.unconfirmed = true;
            else if (!nack)
                held = heldAfterSet(*link, frame, uid, sub, heldPid, data, parameter);
            if (!nack && !held.unconfirmed && !held.value && !m_askedWhole.isEmpty())
                heldOtherThanAsked(uid, sub, parameterName(parameter), heldPid, data, m_askedWhole);
            if (held.unconfirmed) {
                record.devUID = uid;
                record.modifiedParameters.insert(sub, {RDM_ChangeConversion::unanswered(parameter.pid)});
                emit sendModifiedFixture(record);
                continue;
            }
            if (translate && !nack && held.value) {
                // The fixture keeps another static address than asked: it is not asked to
                // apply it, and the row shows the one it holds.
                record.devUID = uid;
                QList<SetRDMParameter> cells = RDM_ChangeConversion::ipv4Cells(
                    {quint8(held.value->at(4)), quint8(held.value->at(5)), quint8(held.value->at(6)),
                     quint8(held.value->at(7))},
                    quint8(held.value->at(8)));
                for (SetRDMParameter &cell : cells)
                    cell.notAsAsked = 1;
                record.modifiedParameters.insert(sub, cells);
                emit sendModifiedFixture(record);
                continue;
            }
            if (translate && !nack) {
                RDM_Packet apply;
                const bool applied = exchange(link, apply, uid, sub, RDM_Packet::SET_COMMAND,
                                              RDM_Pid::held(RDM_Pid::INTERFACE_APPLY_CONFIGURATION),
                                              RDM_TemplateApplyDetail::interfaceOne(), 1);
                if (!applied)
                    unansweredBy(uid, sub, parameterName(parameter) + QStringLiteral(" (apply configuration)"), true);
                else if (apply.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON)
                    refusedBy(uid, sub, parameterName(parameter) + QStringLiteral(" (apply configuration)"), QString());
                // That fixture keeps its old address (or uses one nobody confirmed); the
                // fixtures after it and the entries after this one still go out.
                if (!applied || apply.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON)
                    continue;
                if (unconfirmedByOverflow(apply, uid, sub, parameterName(parameter), QStringLiteral("apply configuration"))) {
                    record.devUID = uid;
                    record.modifiedParameters.insert(sub, {RDM_ChangeConversion::unanswered(parameter.pid)});
                    emit sendModifiedFixture(record);
                    continue;
                }
                LOG_INFO("Updated Parameter in fixture");
                if (m_state.tenRange) {
                    quint8 current[5] = {};
                    bool answered = false;
                    const QString move = parameterName(parameter) + QStringLiteral(" (10.x.y.z address)");
                    // Without a known current address there is nothing to move.
                    if (getIPAddressFromFixture(Fixture_ConnectionType(type), uid, current, sub, &answered)) {
                        setIPAddressInTenRange(Fixture_ConnectionType(type), uid, current, sub, move);
                    } else {
                        LOG_WARN("No current address read: 10.x.y.z not set for ", QString::number(uid, 16));
                        if (answered)
                            refusedBy(uid, sub, move, QStringLiteral("no current address given"));
                        else
                            unansweredBy(uid, sub, move, false);  // the move never went out
                    }
                }
            }
            record.devUID = uid;
            QList<SetRDMParameter> cells;
            if (nack) {
                LOG_INFO("Temp Apply Received NACK ", QString::number(frame.heldPid(), 16));
                cells.append(RDM_ChangeConversion::refused(parameter.pid, RDM_NackReason::codeOf(frame)));
            } else if (translate && RDM_SetReadBack::isAddressReset(data)) {
                // Without a static address the fixture picks its own (and the 10.x.y.z move
                // starts from it): the address it then reports, or none when it does not say.
                const std::optional<QByteArray> current =
                    RDM_SetReadBack::currentAddress(*link, uid, sub, RDM_TemplateApplyDetail::kSetTries);
                if (!current)
                    LOG_WARN("Address after the template's reset not read back: ",
                             TemplateApplyReport::fixtureText(uid, sub));
                cells = RDM_SetReadBack::currentAddressCells(current);
            } else if (translate) {
                cells = RDM_ChangeConversion::ipv4Cells(address, sequence->prefixLength());
            } else {
                // The fixture's own value where it took another one than asked.
                const QByteArray value = held.value.value_or(data);
                SetRDMParameter accepted;
                accepted.pid = heldPid;
                accepted.length = quint8(qMin<qsizetype>(value.size(), SetRDMParameter::kDataSize));
                std::copy_n(value.cbegin(), accepted.length, accepted.data.begin());
                cells.append(RDM_ChangeConversion::fromAcceptedRequest(accepted).value_or(accepted));
            }
            // Keyed by the sub-device the request addressed.
            record.modifiedParameters.insert(sub, cells);
            emit sendModifiedFixture(record);
        }
        if (!cancelled)
            reportProgress(int((n * index + k) * 100 / (count * n)));
    }
    m_state.tenRange = false;
    return !cancelled;
}

std::optional<quint8> RDM_TemplateApply::selfTestNumber(qint64 uid, int subDevice, int position, const QString &what)
{
    const auto fixture = std::find_if(m_fixtures.cbegin(), m_fixtures.cend(), [&](const ApplyFixture &f) {
        return f.uid == uid && f.subDevice == subDevice;
    });
    QString why;
    if (fixture == m_fixtures.cend() || !fixture->selfTests) {
        why = QStringLiteral("its self tests were not read");
    } else {
        const SelfTestInfo &tests = *fixture->selfTests;
        const int number = position < tests.descriptions.size() ? tests.numberAt(position) : -1;
        if (number >= 0)
            return quint8(number);
        why = QStringLiteral("no self test at place %1 of its list of %2").arg(position + 1).arg(tests.descriptions.size());
    }
    LOG_WARN(what, " not sent to ", TemplateApplyReport::fixtureText(uid, subDevice), ": ", why);
    m_report.refused(uid, subDevice, what, why);
    return std::nullopt;
}

RDM_TemplateApply::Held RDM_TemplateApply::heldAfterSet(RDM_Communication &link, const RDM_Packet &reply, qint64 uid,
                                                        int subDevice, quint16 heldPid, const QByteArray &asked,
                                                        const SetRDMParameter &parameter)
{
    Held held;
    const QString name = parameterName(parameter);
    // A label the fixture cut to its own length is as much not applied as a clamped number.
    if (RDM_SetReadBack::applies(heldPid)) {
        const RDM_SetReadBack::Result back =
            RDM_SetReadBack::read(link, uid, subDevice, heldPid, asked, RDM_TemplateApplyDetail::kSetTries);
        if (back.kind == RDM_SetReadBack::Kind::Differs) {
            held.value = back.held;
            heldOtherThanAsked(uid, subDevice, name, heldPid, back.held, m_askedWhole.isEmpty() ? asked : m_askedWhole);
            return held;
        }
        if (back.kind == RDM_SetReadBack::Kind::Same)
            return held;
        LOG_WARN("Template entry not read back: ", TemplateApplyReport::fixtureText(uid, subDevice), " ", name,
                 " answered with ", back.why);
        // No value came back (the fixture left the read unanswered or gave something else,
        // or its link stopped first): the acknowledgement stands, and the run says that
        // nothing confirmed the value held.
        const QString cut = RDM_TemplateApplyDetail::readCutText(link);
        m_report.notReadBack(uid, subDevice, name, cut.isEmpty() ? back.why : cut);
    }
    // ACK_OVERFLOW is no answer a SET has: whether the fixture took the value is known
    // only from what it holds.
    held.unconfirmed = unconfirmedByOverflow(reply, uid, subDevice, name);
    return held;
}

void RDM_TemplateApply::heldOtherThanAsked(qint64 uid, int subDevice, const QString &what, quint16 heldPid,
                                           const QByteArray &held, const QByteArray &asked)
{
    const QString heldText = RDM_SetReadBack::valueText(heldPid, held);
    const QString askedText = RDM_SetReadBack::valueText(heldPid, asked);
    m_report.notAsAsked(uid, subDevice, what, heldText, askedText);
    LOG_WARN("Template entry not applied as asked: ", TemplateApplyReport::fixtureText(uid, subDevice)
                                                          + QStringLiteral(" holds ") + what + QLatin1Char(' ')
                                                          + heldText + QStringLiteral(" (asked ") + askedText
                                                          + QLatin1Char(')'));
}

bool RDM_TemplateApply::unconfirmedByOverflow(const RDM_Packet &reply, qint64 uid, int subDevice, const QString &what,
                                              const QString &step)
{
    if (reply.responseType() != RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW)
        return false;
    unansweredBy(uid, subDevice,
                 what + QStringLiteral(" (") + (step.isEmpty() ? QString() : step + QLatin1Char(' '))
                     + QStringLiteral("answered ACK_OVERFLOW)"),
                 false);
    return true;
}

bool RDM_TemplateApply::getIPAddressFromFixture(Fixture_ConnectionType connectionType, qint64 uid, quint8 *out,
                                                int subDevice, bool *answered)
{
    if (answered)
        *answered = false;
    RDM_Communication *link = transportFor(connectionType);
    if (!link)
        return false;
    RDM_Packet frame;
    for (int attempt = 0; attempt < RDM_TemplateApplyDetail::kAddressReadTries; ++attempt) {
        if (!exchange(link, frame, uid, subDevice, RDM_Packet::GET_COMMAND, RDM_Pid::held(RDM_Pid::IPV4_CURRENT_ADDRESS),
                      RDM_TemplateApplyDetail::interfaceOne(), 1)) {
            // A cancel, or a link that sends nothing: another try would not go out either.
            if (m_waitCancelled || !m_notSent.isEmpty())
                break;
            continue;
        }
        if (answered)
            *answered = true;
        if (frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK || frame.pdl() < 9)
            return false;
        std::copy(frame.parameterData() + 4, frame.parameterData() + 9, out);
        return true;
    }
    return false;
}

bool RDM_TemplateApply::setIPAddressInTenRange(Fixture_ConnectionType connectionType, qint64 uid,
                                               const quint8 *address, int subDevice, const QString &what)
{
    RDM_Communication *link = transportFor(connectionType);
    RDM_Packet frame;
    if (!link) {
        unansweredBy(uid, subDevice, what, false);
        return false;
    }
    const QByteArray data =
        RDM_TemplateApplyDetail::interfaceOne() + TemplateParameterEncoding::bytesOf({char(10), char(address[1]), char(address[2]), char(address[3]), char(address[4])});
    const quint16 heldPid = RDM_Pid::held(RDM_Pid::IPV4_STATIC_ADDRESS);
    if (!tookIt(exchange(link, frame, uid, subDevice, RDM_Packet::SET_COMMAND, heldPid, data, 1), frame, uid,
                subDevice, what)
        || unconfirmedByOverflow(frame, uid, subDevice, what))
        return false;
    // A fixture that keeps another address is not asked to apply it.
    const RDM_SetReadBack::Result back =
        RDM_SetReadBack::read(*link, uid, subDevice, heldPid, data, RDM_TemplateApplyDetail::kSetTries);
    if (back.kind == RDM_SetReadBack::Kind::Differs) {
        heldOtherThanAsked(uid, subDevice, what, heldPid, back.held, data);
        return false;
    }
    RDM_Packet apply;
    return tookIt(exchange(link, apply, uid, subDevice, RDM_Packet::SET_COMMAND,
                           RDM_Pid::held(RDM_Pid::INTERFACE_APPLY_CONFIGURATION),
                           RDM_TemplateApplyDetail::interfaceOne(), 1),
                  apply, uid, subDevice, what + QStringLiteral(" (apply configuration)"))
           && !unconfirmedByOverflow(apply, uid, subDevice, what, QStringLiteral("apply configuration"));
}

bool RDM_TemplateApply::tookIt(bool answered, const RDM_Packet &frame, qint64 uid, int subDevice, const QString &what)
{
    if (!answered) {
        unansweredBy(uid, subDevice, what, true);
        return false;
    }
    if (frame.responseType() != RDM_Packet::RESPONSE_TYPE_NACK_REASON)
        return true;
    refusedBy(uid, subDevice, what, RDM_NackReason::text(RDM_NackReason::codeOf(frame)));
    return false;
}

// ---- auto-increment rows -----------------------------------------------------------

void RDM_TemplateApply::generateAutoTable()
{
    m_rows.clear();
    auto entry = [this](const QString &name) -> const ApplyParameter * {
        for (const ApplyParameter &p : std::as_const(m_applyList))
            if (p.name == name)
                return &p;
        return nullptr;
    };
    auto column = [this, &entry](const QString &name) {
        return m_autoIncrementColumns.contains(name) ? entry(name) : nullptr;
    };
    auto number = [](const ApplyParameter *p) -> std::optional<qint64> {
        bool ok = false;
        const qint64 v = p ? p->value.trimmed().toLongLong(&ok) : 0;
        return ok ? std::optional<qint64>(v) : std::nullopt;
    };

    const ApplyParameter *universeEntry = column(QStringLiteral("DMX Universe"));
    const ApplyParameter *addressEntry = column(QStringLiteral("DMX Start Address"));
    const ApplyParameter *labelEntry = column(QStringLiteral("Fixture Label"));
    const ApplyParameter *idEntry = column(QStringLiteral("Fixture ID"));
    const ApplyParameter *ipEntry = column(QStringLiteral("IP Address"));
    std::optional<qint64> universeStart = universeEntry ? number(universeEntry) : std::nullopt;
    std::optional<qint64> addressStart = addressEntry ? number(addressEntry) : std::nullopt;
    const std::optional<Ipv4Sequence> ips = ipEntry ? Ipv4Sequence::parse(ipEntry->value) : std::nullopt;

    // The footprint of the template's mode in the checked row's list, else the
    // fixtures' current one; a fixture takes at least one channel.
    qint64 footprint = m_currentFootprint;
    if (const std::optional<qint64> mode = number(entry(QStringLiteral("DMX Mode"))))
        footprint = RDM_TemplateApplyDetail::listedFootprint(m_modeList, *mode).value_or(footprint);
    footprint = qMax<qint64>(1, footprint);
    m_blockFootprint = int(footprint);
    const bool artNet = std::any_of(m_fixtures.cbegin(), m_fixtures.cend(),
                                    [](const ApplyFixture &f) { return isEthernetConnection(f.connectionType); });
    const qint64 universeMax = artNet ? 32768 : 63999;
    // A start the file holds outside what the parameter takes gives no row a value: every
    // row is refused with why (and nothing is counted on from a number that would run
    // past what a 64-bit count holds).
    QStringList outOfRange;
    if (addressStart && (*addressStart < 1 || *addressStart > 512)) {
        outOfRange.append(QStringLiteral("DMX Start Address \"%1\" outside 1..512").arg(addressEntry->value));
        addressStart.reset();
    }
    if (universeStart && (*universeStart < 1 || *universeStart > universeMax)) {
        outOfRange.append(QStringLiteral("DMX Universe \"%1\" outside 1..%2").arg(universeEntry->value).arg(universeMax));
        // The addresses are counted with their universe: none without it.
        universeStart.reset();
        addressStart.reset();
    }

    // The label: its last run of digits counts up; none gives " m" behind it.
    QString labelText;
    qint64 labelNumber = -1;
    bool labelCounts = true;
    qsizetype labelAt = -1;
    qsizetype labelLength = 0;
    if (labelEntry && labelEntry->readable) {
        labelText = labelEntry->value.isEmpty() ? QStringLiteral("None") : labelEntry->value;
        static const QRegularExpression digits(QStringLiteral("[0-9]+"));
        auto matches = digits.globalMatch(labelText);
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            labelAt = m.capturedStart();
            labelLength = m.capturedLength();
        }
        if (labelAt >= 0) {
            // A number that grows past what a count holds cannot go on: the rows are
            // refused, never given a number that starts again from 0.
            bool ok = false;
            labelNumber = labelText.mid(labelAt, labelLength).toLongLong(&ok);
            if (!ok || labelNumber > std::numeric_limits<qint64>::max() - m_fixtures.size()) {
                outOfRange.append(QStringLiteral("Fixture Label \"%1\": its number cannot count up").arg(labelText));
                labelCounts = false;
            }
        }
    }

    qint64 a = addressStart.value_or(-1);
    qint64 u = universeStart.value_or(-1);
    bool patchExhausted = false;
    // A column whose value the template does not hold as text gives no start to count
    // from: every row is refused with why, none written with a value made up for it.
    QStringList unreadable;
    for (const ApplyParameter *p : {universeEntry, addressEntry, labelEntry, idEntry, ipEntry})
        if (p && !p->readable)
            unreadable.append(TemplateParameterEncoding::unreadableText(*p));
    for (int m = 0; m < m_fixtures.size(); ++m) {
        AutoIncrementRow row;
        row.model = m_fixtureModelName;
        QStringList refusals = unreadable + outOfRange;
        if (labelEntry && labelEntry->readable && labelCounts) {
            row.label = labelAt < 0 ? labelText + QLatin1Char(' ') + QString::number(m)
                                    : QString(labelText).replace(labelAt, labelLength, QString::number(labelNumber + m));
            // A fixture holds a label's first bytes only: a longer one, cut, could give
            // two fixtures the same label.
            if (row.label.toUtf8().size() > RDM_ParameterEditRules::kLabelBytes)
                refusals.append(QStringLiteral("Fixture Label \"%1\" longer than %2 bytes")
                                    .arg(row.label)
                                    .arg(RDM_ParameterEditRules::kLabelBytes));
        }
        if (addressEntry && addressEntry->readable && !number(addressEntry))
            refusals.append(QStringLiteral("DMX Start Address \"%1\" is not a number").arg(addressEntry->value));
        if (universeEntry && universeEntry->readable && !number(universeEntry))
            refusals.append(QStringLiteral("DMX Universe \"%1\" is not a number").arg(universeEntry->value));
        if (addressStart && !patchExhausted) {
            qint64 start = a;
            if (m_overflow) {
                // A fixture may run on into the next universe.
                if (a > 512) {
                    start = a % 512 == 0 ? 512 : a % 512;
                    if (u != -1)
                        u += qMax<qint64>(1, (a - 1) / 512);
                    else
                        patchExhausted = true;
                }
            } else if (a - 1 + footprint > 512) {
                start = 1;
                if (u != -1)
                    u += qMax<qint64>(1, (a - 1) / 512);
                else
                    patchExhausted = true;  // no universe to move on to
            }
            if (start < 1 || start > 512 || (!m_overflow && start - 1 + footprint > 512))
                patchExhausted = true;
            if (!patchExhausted) {
                row.dmxStartAddress = int(start);
                row.lastUsed = int((start + footprint - 1) % 512 == 0 ? 512 : (start + footprint - 1) % 512);
                a = start + footprint;
                if (u != -1)
                    row.dmxUniverse = int(u);
            }
        }
        if (addressEntry && addressStart && patchExhausted)
            refusals.append(QStringLiteral("no DMX start address left: the fixture does not fit in 1..512"));
        if (row.dmxUniverse != 0 && (row.dmxUniverse < 1 || row.dmxUniverse > universeMax))
            refusals.append(QStringLiteral("DMX Universe %1 outside 1..%2").arg(row.dmxUniverse).arg(universeMax));
        if (idEntry) {
            const std::optional<qint64> id = number(idEntry);
            // Compared before adding: a number the file holds near the 64-bit end does
            // not run over.
            if (id && *id >= 0 && *id <= 65535 && *id + m <= 65535)
                row.fixtureId = int(*id + m);
            else if (idEntry->readable)
                refusals.append(QStringLiteral("Fixture ID \"%1\" + %2 outside 0..65535").arg(idEntry->value).arg(m));
        }
        if (ipEntry) {
            const auto host = ips ? ips->host(m) : std::nullopt;
            if (host) {
                row.ipAddress = Ipv4Sequence::text(*host);
                row.prefixLength = QString::number(ips->prefixLength());
            } else if (ipEntry->readable) {
                refusals.append(ips ? QStringLiteral("no IP address left in the subnet")
                                    : QStringLiteral("IP Address \"%1\" is malformed").arg(ipEntry->value));
            }
        }
        row.refusal = refusals.join(QStringLiteral("; "));
        m_rows.append(row);
    }
}
