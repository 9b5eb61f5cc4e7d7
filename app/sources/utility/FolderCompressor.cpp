#include "utility/FolderCompressor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "LogMacros.h"
#include "utility/PathLinks.h"
#include "utility/UnpackFolderLock.h"
#include "utility/SaveFileCommit.h"
#include "platform/ApplicationFolder.h"
#include "platform/DiskSync.h"

namespace FolderCompressorDetail {

const QLatin1String snapshotExtension(".TovrekCloudSnapshot");

// Deflate encodes at most 258 bytes in two bits; a zlib stream adds a small
// header and trailer.
constexpr quint64 maxDeflateRatio = 1032;
constexpr quint64 zlibSlack = 1024;

struct ArchiverRun
{
    bool started = false;
    bool finished = false;
    // Stopped because what it wrote passed what it was allowed.
    bool outgrew = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString failure;
};

// How long the output may wait in the process's buffer between two takes while the
// archiver runs: the output taken as it comes is checked against its limit, while
// output left in the buffer until the command ends would be kept whole.
constexpr int takeSliceMs = 50;
// How often a command's watch (what an extraction has written so far) is asked while
// it runs; once more when it has ended.
constexpr int watchSliceMs = 100;

// The commands running now, and whether the program's close stopped them (see
// FolderCompressor::stopArchivers).
std::atomic<int> runsInProgress{0};
std::atomic<bool> stopped{false};

// One process per command, owned by the calling thread, killed when the waits
// run out, when its output passes FolderCompressor::MaxOutputBytes, when watch
// (if given) answers false, or when the program's close stops the archivers.
ArchiverRun runArchiver(const QStringList &arguments, const FolderCompressorTimings &timings,
                        const std::function<bool()> &watch = {})
{
    ArchiverRun run;
    const QString program = FolderCompressor::archiverProgram();
    if (program.isEmpty()) {
        run.failure = QStringLiteral("7za not found");
        return run;
    }
    // Counted before the flag is read: a stop that comes in between finds this run
    // counted and it sees the flag within one slice.
    runsInProgress.fetch_add(1);
    const auto uncount = qScopeGuard([] { runsInProgress.fetch_sub(1); });
    if (stopped.load()) {
        run.failure = QStringLiteral("stopped, the program is closing");
        return run;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(timings.waitSliceMs)) {
        run.failure = process.errorString();
        return run;
    }
    run.started = true;
    // Nothing is ever typed in: a password prompt must see the end of input, not wait.
    process.closeWriteChannel();
    const auto take = [&run, &process] {
        run.standardOutput += process.readAllStandardOutput();
        run.standardError += process.readAllStandardError();
        return run.standardOutput.size() + run.standardError.size() <= FolderCompressor::MaxOutputBytes;
    };
    const QDeadlineTimer deadline(qint64(timings.waitSliceMs) * timings.waitCount);
    QElapsedTimer sinceWatch;
    sinceWatch.start();
    bool within = true;
    bool fits = true;
    bool halted = false;
    while (within && fits && !run.finished && !deadline.hasExpired()) {
        if (stopped.load()) {
            halted = true;
            break;
        }
        // Returns as soon as there is output, or when the process ended; a process that
        // closed its output but runs on is waited for without spinning.
        const int sliceMs = int(qBound(qint64(0), deadline.remainingTime(), qint64(takeSliceMs)));
        if (!process.waitForReadyRead(sliceMs) && process.state() != QProcess::NotRunning)
            process.waitForFinished(sliceMs);
        within = take();
        run.finished = process.state() == QProcess::NotRunning;
        if (watch && (run.finished || sinceWatch.elapsed() >= watchSliceMs)) {
            fits = watch();
            sinceWatch.restart();
        }
    }
    if (halted) {
        process.kill();
        process.waitForFinished(timings.waitSliceMs);
        run.failure = QStringLiteral("stopped, the program is closing");
    } else if (within && !fits) {
        process.kill();
        process.waitForFinished(timings.waitSliceMs);
        run.finished = false;
        run.outgrew = true;
        run.failure = QStringLiteral("it wrote more than it was allowed");
    } else if (!within) {
        process.kill();
        process.waitForFinished(timings.waitSliceMs);
        run.finished = false;
        run.failure = QStringLiteral("output larger than %1 bytes").arg(FolderCompressor::MaxOutputBytes);
    } else if (!run.finished) {
        process.kill();
        process.waitForFinished(timings.waitSliceMs);
        run.failure = QStringLiteral("timed out");
    } else if (process.exitStatus() != QProcess::NormalExit) {
        run.failure = QStringLiteral("crashed");
    } else {
        run.exitCode = process.exitCode();
    }
    if (within && !take() && run.failure.isEmpty())
        run.failure = QStringLiteral("output larger than %1 bytes").arg(FolderCompressor::MaxOutputBytes);
    if (!within) {
        run.standardOutput.clear();
        run.standardError.clear();
    }
    return run;
}

bool succeeded(const ArchiverRun &run)
{
    return run.started && run.finished && run.failure.isEmpty() && run.exitCode == 0;
}

enum class RecordRead { Record, Truncated, Corrupt };

quint32 bigEndian32(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Reads a record's path and its body's length; the body is next on the device.
RecordRead readRecordHead(QDataStream &stream, QIODevice &device, QString &path, quint32 &bodyBytes)
{
    quint32 pathBytes = 0;
    stream >> pathBytes;
    if (stream.status() != QDataStream::Ok)
        return RecordRead::Truncated;
    if (pathBytes == 0xFFFFFFFFu || pathBytes % 2 != 0 || pathBytes > 2 * FolderCompressor::MaxPathLength)
        return RecordRead::Corrupt;
    if (quint64(device.bytesAvailable()) < pathBytes)
        return RecordRead::Truncated;
    QByteArray raw(qsizetype(pathBytes), Qt::Uninitialized);
    if (stream.readRawData(raw.data(), int(pathBytes)) != int(pathBytes))
        return RecordRead::Truncated;
    path.resize(qsizetype(pathBytes / 2));
    for (qsizetype i = 0; i < path.size(); ++i)
        path[i] = QChar(char16_t((uchar(raw[2 * i]) << 8) | uchar(raw[2 * i + 1])));

    bodyBytes = 0;
    stream >> bodyBytes;
    if (stream.status() != QDataStream::Ok)
        return RecordRead::Truncated;
    if (bodyBytes == 0xFFFFFFFFu)
        return RecordRead::Corrupt;
    if (quint64(device.bytesAvailable()) < bodyBytes)
        return RecordRead::Truncated;
    return RecordRead::Record;
}

// A whole record, or with `headOnly` its path and the first four bytes of its body
// (the declared size), the rest of the body skipped; bodyBytes is the whole body's.
RecordRead readRecord(QDataStream &stream, QIODevice &device, QString &path, QByteArray &body, quint32 &bodyBytes,
                      bool headOnly)
{
    const RecordRead head = readRecordHead(stream, device, path, bodyBytes);
    if (head != RecordRead::Record)
        return head;
    const quint32 kept = headOnly ? qMin<quint32>(bodyBytes, 4) : bodyBytes;
    body.resize(qsizetype(kept));
    if (kept > 0 && device.read(body.data(), qint64(kept)) != qint64(kept))
        return RecordRead::Truncated;
    if (kept < bodyBytes && device.skip(qint64(bodyBytes - kept)) != qint64(bodyBytes - kept))
        return RecordRead::Truncated;
    return RecordRead::Record;
}

// The file the record's path names below root, or an empty text when the path
// must not be written: a ".." component, nothing but separators, a NUL, or a
// place outside root. A "\\" counts as a separator.
QString targetInside(const QString &root, const QString &storedPath)
{
    if (storedPath.contains(QChar(0)))
        return QString();
    QString path = storedPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return QString();
    }
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    const QString inside = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!target.startsWith(inside) || target.size() == inside.size())
        return QString();
    return target;
}

enum class Inflate { Ok, Absurd, Corrupt, WriteFailed };

// A file written under a fresh name beside its target and renamed over it by
// commit(); discard() (or destruction without commit) removes it. Unlike
// QSaveFile it does not force each file to disk before the rename: a package
// holds thousands of small files, and one sync per file made unpacking several
// times slower than the decompression itself. The rename still happens only
// after the whole body is written, so a failed record never costs the old file.
class PartialFile
{
public:
    explicit PartialFile(const QString &target)
        : m_target(target)
    {
    }
    ~PartialFile() { discard(); }
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    bool open()
    {
        for (int attempt = 0; attempt < 16; ++attempt) {
            m_file.setFileName(m_target + QStringLiteral(".%1.part")
                                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                m_opened = true;
                return true;
            }
            if (m_file.exists() == false)
                break;
        }
        m_error = m_file.errorString();
        return false;
    }
    QIODevice &device() { return m_file; }

    bool commit()
    {
        const bool written = m_file.flush();
        m_file.close();
        if (!written || m_file.error() != QFileDevice::NoError) {
            m_error = m_file.errorString();
            return false;
        }
        // rename(2) replaces an existing file of that name in one step.
        if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_target).constData())
            != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_committed = true;
        return true;
    }
    void discard()
    {
        if (m_committed || !m_opened)
            return;
        m_file.close();
        QFile::remove(m_file.fileName());
        m_committed = true;
    }
    QString errorString() const { return m_error.isEmpty() ? m_file.errorString() : m_error; }

private:
    QString m_target;
    QFile m_file;
    QString m_error;
    bool m_opened = false;
    bool m_committed = false;
};

// Decompresses the qCompress form into the file piece by piece, so that memory
// stays bounded whatever the record declares; the result must be exactly the
// declared length.
Inflate inflateInto(const QByteArray &body, QIODevice &out)
{
    if (body.size() < 4)
        return Inflate::Corrupt;
    const quint32 declared = bigEndian32(body.constData());
    const quint64 streamBytes = quint64(body.size()) - 4;
    if (streamBytes == 0)
        return declared == 0 ? Inflate::Ok : Inflate::Corrupt;
    if (declared > FolderCompressor::maxInflatedSize(streamBytes))
        return Inflate::Absurd;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return Inflate::Corrupt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData() + 4));
    zs.avail_in = uInt(streamBytes);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    quint64 produced = 0;
    Inflate result = Inflate::Corrupt;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer.data());
        zs.avail_out = uInt(buffer.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qint64 have = buffer.size() - qint64(zs.avail_out);
        produced += quint64(have);
        if (produced > declared)
            break;
        if (have > 0 && out.write(buffer.constData(), have) != have) {
            result = Inflate::WriteFailed;
            break;
        }
        if (rc == Z_STREAM_END) {
            result = produced == declared ? Inflate::Ok : Inflate::Corrupt;
            break;
        }
    }
    inflateEnd(&zs);
    return result;
}

} // namespace FolderCompressorDetail

FolderCompressor::FolderCompressor(QObject *parent)
    : FolderCompressor(FolderCompressorTimings(), parent)
{
}

FolderCompressor::FolderCompressor(const FolderCompressorTimings &timings, QObject *parent)
    : QObject(parent)
    , freeBytes([](const QString &folder) { return quint64(qMax<qint64>(0, QStorageInfo(folder).bytesAvailable())); })
    , m_timings(timings)
{
}

int FolderCompressor::archiverRunsInProgress()
{
    return FolderCompressorDetail::runsInProgress.load();
}

void FolderCompressor::stopArchivers()
{
    FolderCompressorDetail::stopped.store(true);
}

void FolderCompressor::resumeArchivers()
{
    FolderCompressorDetail::stopped.store(false);
}

quint64 FolderCompressor::maxInflatedSize(quint64 zlibStreamBytes)
{
    return zlibStreamBytes * FolderCompressorDetail::maxDeflateRatio + FolderCompressorDetail::zlibSlack;
}

QString FolderCompressor::archiverProgram()
{
    const QFileInfo beside(ApplicationFolder::path() + QStringLiteral("/7z/7za"));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("7za"));
}

bool FolderCompressor::packFolderToFile(const QString &folderPath, const QString &containerPath)
{
    if (!QDir(folderPath).exists())
        return false;
    // Written beside the target and renamed over it only when the whole container
    // was written: a failed pack never leaves a truncated package behind.
    QSaveFile container(containerPath);
    if (!container.open(QIODevice::WriteOnly))
        return false;
    m_stream.setDevice(&container);
    m_stream.resetStatus();
    bool ok = packEntries(folderPath, QString());
    ok = ok && m_stream.status() == QDataStream::Ok;
    m_stream.setDevice(nullptr);
    if (!ok) {
        container.cancelWriting();
        container.commit();
        return false;
    }
    QString why;
    if (!SaveFileCommit::commit(container, &why)) {
        LOG_ERROR("Failed to write package:", containerPath, why);
        return false;
    }
    return true;
}

bool FolderCompressor::packEntries(const QString &folderPath, const QString &prefix)
{
    const QDir folder(folderPath);
    if (!folder.exists())
        return false;
    const QFileInfoList subFolders =
        folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : subFolders) {
        if (!packEntries(folder.absolutePath() + QLatin1Char('/') + sub.fileName(),
                         prefix + QLatin1Char('/') + sub.fileName()))
            return false;
    }
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : files) {
        if (info.fileName().endsWith(FolderCompressorDetail::snapshotExtension))
            continue;
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            LOG_ERROR("Failed to open for packing:", file.fileName(), file.errorString());
            return false;
        }
        const QByteArray contents = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            LOG_ERROR("Failed to read for packing:", file.fileName(), file.errorString());
            return false;
        }
        file.close();
        m_stream << QString(prefix + QLatin1Char('/') + info.fileName()) << qCompress(contents);
        if (m_stream.status() != QDataStream::Ok)
            return false;
    }
    return true;
}

bool FolderCompressor::unpackFileToFolder(const QString &containerPath, const QString &destinationFolder,
                                          QStringList *made)
{
    using namespace FolderCompressorDetail;
    LOG_INFO("Destination folder: ", destinationFolder, "source path: ", containerPath);
    if (!QFile::exists(containerPath))
        return false;
    if (!QDir().mkpath(destinationFolder))
        return false;
    // Another unpacking into this folder ends first: what each made is then its own.
    const UnpackFolderLock turn(destinationFolder);
    m_file.setFileName(containerPath);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_stream.setDevice(&m_file);
    m_stream.resetStatus();
    const QString root = QDir::cleanPath(QDir(destinationFolder).absolutePath());

    // What a record's head says is checked before anything is written (the records, the
    // file each names, the bytes all declare). The first pass reads the heads alone and
    // skips the bodies, so a package refused for them writes nothing: a file a record
    // would replace keeps its contents, and a small package declaring gigabytes in its
    // last records has none of its first records written. The second pass checks each
    // record again as it writes it, and inflates it to exactly its declared size.
    struct Admission
    {
        QSet<QString> targets; // every file the records name so far
        quint64 total = 0;
        qint64 records = 0;
    };
    // What the package may inflate to by its own size (the total limit is checked on its own).
    const quint64 packageBytes = quint64(qMax<qint64>(0, m_file.size()));
    const quint64 bySize = qMax(m_inflationAllowanceBytes,
                                packageBytes > m_maxTotalInflatedBytes / MaxInflationRatio
                                    ? m_maxTotalInflatedBytes
                                    : packageBytes * MaxInflationRatio);
    // Counted before a record is read: a package of millions of records is refused at
    // the first one past the limit, not read to its end.
    const auto oneMore = [&](Admission &seen) {
        if (++seen.records <= m_maxRecords)
            return true;
        LOG_ERROR("Refused package: it holds more than", m_maxRecords, "records:", containerPath);
        return false;
    };
    // The record's file, or an empty text when the record is refused (logged).
    const auto admit = [&](Admission &seen, const QString &path, const QByteArray &body,
                           quint32 bodyBytes) -> QString {
        const QString target = targetInside(root, path);
        if (target.isEmpty()) {
            LOG_ERROR("Refused package entry outside the destination:", path);
            return {};
        }
        if (target.mid(root.size() + 1).count(QLatin1Char('/')) > MaxFolderDepth) {
            LOG_ERROR("Refused package entry nested deeper than", MaxFolderDepth, "folders:",
                      path.size() > 80 ? path.left(80) + QStringLiteral("...") : path);
            return {};
        }
        // A package naming one file twice is malformed: its later copy would silently
        // replace the first, and which of them the package means cannot be told.
        if (seen.targets.contains(target)) {
            LOG_ERROR("Refused package: it names one file twice:", path, containerPath);
            return {};
        }
        seen.targets.insert(target);
        // A body of fewer than four bytes, or of four declaring data, holds no stream.
        const quint64 declared = bodyBytes >= 4 ? bigEndian32(body.constData()) : 0;
        if (bodyBytes < 4 || (bodyBytes == 4 && declared != 0)) {
            LOG_ERROR("Package entry does not decompress:", path);
            return {};
        }
        if (bodyBytes > 4 && declared > maxInflatedSize(quint64(bodyBytes) - 4)) {
            LOG_ERROR("Refused package entry with an impossible size:", path, declared);
            return {};
        }
        // Each record inflates to exactly what it declares (checked while inflating),
        // so the declared sizes add up to what the package writes.
        seen.total += declared;
        if (seen.total > m_maxTotalInflatedBytes) {
            LOG_ERROR("Refused package: its records inflate to more than", m_maxTotalInflatedBytes, "bytes:",
                      containerPath);
            return {};
        }
        if (seen.total > bySize) {
            LOG_ERROR(QStringLiteral("Refused package: its records inflate to more than %1 bytes, %2 times its size:")
                          .arg(bySize)
                          .arg(MaxInflationRatio),
                      containerPath);
            return {};
        }
        // A link below the folder under a name the package writes was not made here: the
        // package would write wherever it points, or replace it.
        if (const QString link = PathLinks::linkOnTheWay(root, target); !link.isEmpty()) {
            LOG_ERROR("Refused package entry, a link stands where it goes:", link);
            return {};
        }
        return target;
    };
    // The next record (its head only, or its body too) and the file it goes to; an empty
    // text when the package is refused at it (logged).
    const auto nextRecord = [&](Admission &seen, bool headOnly, QString &path, QByteArray &data) -> QString {
        if (!oneMore(seen))
            return {};
        quint32 bodyBytes = 0;
        const RecordRead read = readRecord(m_stream, m_file, path, data, bodyBytes, headOnly);
        if (read != RecordRead::Record) {
            LOG_ERROR(read == RecordRead::Truncated ? "Package is truncated:" : "Package is damaged:", containerPath);
            return {};
        }
        return admit(seen, path, data, bodyBytes);
    };

    bool ok = true;
    {
        // Every record's head first: a package refused for them writes nothing.
        Admission heads;
        while (ok && !m_stream.atEnd()) {
            QString path;
            QByteArray head;
            ok = !nextRecord(heads, true, path, head).isEmpty();
        }
    }
    if (ok && !m_file.seek(0)) {
        LOG_ERROR("Package is damaged:", containerPath, m_file.errorString());
        ok = false;
    }
    m_stream.resetStatus();

    Admission seen;
    QStringList written;
    QStringList madeFolders; // below the destination, each before the folders inside it
    while (ok && !m_stream.atEnd()) {
        QString path;
        QByteArray body;
        const QString target = nextRecord(seen, false, path, body);
        if (target.isEmpty()) {
            ok = false;
            break;
        }
        const bool existed = QFileInfo::exists(target);
        QStringList newFolders;
        for (QString folder = QFileInfo(target).absolutePath();
             folder.size() > root.size() && !QFileInfo::exists(folder); folder = QFileInfo(folder).absolutePath())
            newFolders.prepend(folder);
        QDir().mkpath(QFileInfo(target).absolutePath());
        madeFolders += newFolders;
        // Written beside the target and put in its place only when the whole body
        // decompressed: a damaged record leaves a file of the same name untouched.
        PartialFile out(target);
        if (!out.open()) {
            LOG_ERROR("Failed to create:", target, out.errorString());
            ok = false;
            break;
        }
        Inflate result = inflateInto(body, out.device());
        if (result == Inflate::Ok && !out.commit())
            result = Inflate::WriteFailed;
        if (result == Inflate::Ok && !existed)
            written.append(target);
        if (result != Inflate::Ok) {
            out.discard();
            switch (result) {
            case Inflate::Absurd:
                LOG_ERROR("Refused package entry with an impossible size:", path, bigEndian32(body.constData()));
                break;
            case Inflate::WriteFailed:
                LOG_ERROR("Failed to write:", target, out.errorString());
                break;
            default:
                LOG_ERROR("Package entry does not decompress:", path);
                break;
            }
            ok = false;
        }
    }
    m_stream.setDevice(nullptr);
    m_file.close();
    if (!ok) {
        // A refused package leaves none of the files it made. (A file it replaced
        // stays replaced by a whole record: its old contents are gone either way.)
        for (const QString &file : std::as_const(written))
            QFile::remove(file);
    }
    if (ok && made) {
        *made = written;
        for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
            made->append(*it);
    }
    return ok;
}

bool FolderCompressor::copyFolder(const QString &sourceFolder, const QString &destinationFolder)
{
    const QDir source(sourceFolder);
    if (!source.exists())
        return false;
    // Listed before the destination is made: a destination inside the source is
    // then not copied into itself over and over.
    const QFileInfoList entries = source.entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QDir().mkpath(destinationFolder);
    for (const QFileInfo &entry : entries) {
        const QString target = destinationFolder + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copyFolder(entry.absoluteFilePath(), target))
                return false;
        } else if (!QFile::copy(entry.absoluteFilePath(), target)) {
            LOG_ERROR("Failed to copy:", entry.absoluteFilePath());
            return false;
        }
    }
    return true;
}

bool FolderCompressor::compressFolder(const QString &sourceFolder, const QString &outputPath,
                                      const QString &archiveType)
{
    using namespace FolderCompressorDetail;
    if (!QDir(sourceFolder).exists()) {
        LOG_ERROR("Source folder does not exist: ", sourceFolder);
        return false;
    }
    QString output = outputPath;
    if (!output.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        output += QLatin1String(".zip");
    QString type;
    if (archiveType == QLatin1String(".zip")) {
        type = QStringLiteral("-tzip");
    } else if (archiveType == QLatin1String(".7z")) {
        type = QStringLiteral("-t7z");
    } else {
        // Without arguments the archiver only prints its help and ends with 0.
        LOG_ERROR("Unknown archive type: ", archiveType);
        return false;
    }
    // The archiver writes into a fresh folder beside the archive, and the archive is
    // renamed into place only when the archiver ended well: one that fails, or is
    // killed when it hangs, leaves no half archive in the user's folder.
    const QFileInfo target(output);
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!work.isValid()) {
        LOG_ERROR("No work folder beside the archive: ", output, work.errorString());
        return false;
    }
    const QString partial = work.filePath(target.fileName());
    const QStringList arguments = {QStringLiteral("a"), type, partial, sourceFolder + QStringLiteral("/*"),
                                   QStringLiteral("-y")};
    LOG_INFO("Compressing folder: ", sourceFolder, "Output ZIP: ", output, "Arguments: ", arguments);
    const ArchiverRun run = runArchiver(arguments, m_timings);
    if (!succeeded(run)) {
        LOG_ERROR("Compression failed. Exit code: ", run.exitCode, "Error output: ",
                  QString::fromLocal8Bit(run.standardError), run.failure);
        return false;
    }
    if (!QFileInfo(partial).isFile()) {
        LOG_ERROR("The archiver ended well but wrote no archive: ", output);
        return false;
    }
    // The archiver leaves its bytes in the page cache: on a stick pulled after the
    // success was shown they would be lost. They go down to the device before the
    // archive takes its name, and its name after it.
    if (!DiskSync::syncPath(partial)) {
        LOG_ERROR("The archive cannot be written to its device: ", output);
        return false;
    }
    // rename(2) puts the whole archive in place in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(output).constData()) != 0) {
        LOG_ERROR("The archive cannot be put in place: ", output, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!DiskSync::syncPath(target.absolutePath())) {
        LOG_ERROR("The archive's name cannot be written to its device: ", output);
        return false;
    }
    LOG_INFO("Compression successful");
    return true;
}

namespace FolderCompressorDetail {
bool extract(const QString &archivePath, const QString &destinationFolder, const FolderCompressorTimings &timings,
             const std::function<bool()> &watch, bool *outgrew)
{
    const QStringList arguments = {QStringLiteral("x"), archivePath,
                                   QStringLiteral("-o") + destinationFolder + QStringLiteral("/"),
                                   QStringLiteral("-y")};
    LOG_INFO("Source File ", archivePath, "Dest File ", destinationFolder, "argument ", arguments);
    const ArchiverRun run = runArchiver(arguments, timings, watch);
    if (outgrew)
        *outgrew = run.outgrew;
    if (succeeded(run))
        return true;
    LOG_ERROR("Extraction failed. Exit code: ", run.exitCode, "Error output: ",
              QString::fromLocal8Bit(run.standardError), run.failure);
    return false;
}
} // namespace FolderCompressorDetail

bool FolderCompressor::extractArchive(const QString &archivePath, const QString &destinationFolder)
{
    return FolderCompressorDetail::extract(archivePath, destinationFolder, m_timings, {}, nullptr);
}

bool FolderCompressor::extractArchiveWithin(const QString &archivePath, const QString &destinationFolder,
                                            quint64 maxBytes, bool *outgrew)
{
    return FolderCompressorDetail::extract(
        archivePath, destinationFolder, m_timings,
        [&destinationFolder, maxBytes] { return folderBytes(destinationFolder) <= maxBytes; }, outgrew);
}

quint64 FolderCompressor::folderBytes(const QString &folder)
{
    quint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += quint64(qMax<qint64>(0, it.fileInfo().size()));
    }
    return bytes;
}

QStringList FolderCompressor::listArchive(const QString &archivePath)
{
    using namespace FolderCompressorDetail;
    // The listing in UTF-8 whatever the locale, so that names compare exactly.
    const QStringList arguments = {QStringLiteral("l"), QStringLiteral("-ba"), QStringLiteral("-slt"),
                                   QStringLiteral("-sccUTF-8"), archivePath};
    const ArchiverRun run = runArchiver(arguments, m_timings);
    if (!succeeded(run)) {
        LOG_ERROR("Listing failed. Exit code: ", run.exitCode, "Error output: ",
                  QString::fromLocal8Bit(run.standardError), run.failure);
        return QStringList();
    }
    const QStringList entries = parseListOutput(QString::fromUtf8(run.standardOutput));
    if (entries.size() > MaxArchiveEntries) {
        LOG_ERROR("Archive refused: it lists more than", MaxArchiveEntries, "entries:", archivePath);
        return QStringList();
    }
    return entries;
}

QStringList FolderCompressor::parseListOutput(const QString &listing)
{
    QStringList entries;
    const QStringList lines = listing.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("Path")))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QString entry = line.mid(equals + 1);
        entry.replace(QLatin1Char('\\'), QLatin1Char('/'));
        entries.append(entry.trimmed());
    }
    return entries;
}

bool FolderCompressor::ArchiveEntry::isSymbolicLink() const
{
    if (!symbolicLinkTarget.isEmpty())
        return true;
    // The Unix mode text follows the Windows attribute letters; its first character
    // is the file type.
    const QStringList words = attributes.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (word.size() == 10 && word.at(0) == QLatin1Char('l'))
            return true;
    }
    return false;
}

bool FolderCompressor::ArchiveEntry::isFolder() const
{
    if (folder)
        return true;
    // The Windows attribute letters ("D" for a folder), or a Unix mode text ("d...").
    const QStringList words = attributes.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (word.size() == 10 ? word.at(0) == QLatin1Char('d') : word.contains(QLatin1Char('D')))
            return true;
    }
    return false;
}

bool FolderCompressor::ArchiveEntry::isLink() const
{
    return isSymbolicLink() || !hardLinkTarget.isEmpty();
}

QList<FolderCompressor::ArchiveEntry> FolderCompressor::listArchiveEntries(const QString &archivePath, bool *ok)
{
    using namespace FolderCompressorDetail;
    const QStringList arguments = {QStringLiteral("l"), QStringLiteral("-ba"), QStringLiteral("-slt"),
                                   QStringLiteral("-sccUTF-8"), archivePath};
    const ArchiverRun run = runArchiver(arguments, m_timings);
    if (ok)
        *ok = false;
    if (!succeeded(run)) {
        LOG_ERROR("Listing failed. Exit code: ", run.exitCode, "Error output: ",
                  QString::fromLocal8Bit(run.standardError), run.failure);
        return {};
    }
    QList<ArchiveEntry> entries = parseListEntries(QString::fromUtf8(run.standardOutput));
    if (entries.size() > MaxArchiveEntries) {
        LOG_ERROR("Archive refused: it lists more than", MaxArchiveEntries, "entries:", archivePath);
        return {};
    }
    if (ok)
        *ok = true;
    return entries;
}

QList<FolderCompressor::ArchiveEntry> FolderCompressor::parseListEntries(const QString &listing)
{
    QList<ArchiveEntry> entries;
    const QStringList lines = listing.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = line.left(equals).trimmed();
        QString value = line.mid(equals + 1);
        if (name == QLatin1String("Path")) {
            value.replace(QLatin1Char('\\'), QLatin1Char('/'));
            ArchiveEntry entry;
            entry.path = value.trimmed();
            entries.append(entry);
        } else if (entries.isEmpty()) {
            continue;
        } else if (name == QLatin1String("Attributes") || name == QLatin1String("Mode")) {
            // A zip or 7z listing gives attributes, a tar listing the mode alone; an
            // entry keeps what either says. Appended in place: a listing that states them
            // thousands of times for one entry would otherwise copy the text each time.
            ArchiveEntry &entry = entries.last();
            if (!entry.attributes.isEmpty())
                entry.attributes += QLatin1Char(' ');
            entry.attributes += value;
        } else if (name == QLatin1String("Size")) {
            bool ok = false;
            const qint64 size = value.trimmed().toLongLong(&ok);
            entries.last().size = ok && size >= 0 ? size : -1;
        } else if (name == QLatin1String("Folder")) {
            entries.last().folder = value.trimmed() == QLatin1String("+");
        } else if (name == QLatin1String("Symbolic Link")) {
            entries.last().symbolicLinkTarget = value.trimmed();
        } else if (name == QLatin1String("Hard Link")) {
            entries.last().hardLinkTarget = value.trimmed();
        }
    }
    return entries;
}
