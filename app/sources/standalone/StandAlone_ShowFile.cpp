/*
 * Packs a show into one byte image and unpacks it again: a signature, then chunks of type, 16-bit
 * length and payload. Building puts the name first, then the scene timing, then the fixtures,
 * because a fixture's value bytes are checked against the scenes already read. The image is made
 * whole in memory before it is saved, and saving goes through a temporary file. Reading caps the
 * size, then walks the chunks and stops at the first one that does not fit. Builders report
 * failure as an empty array, the reader as an error text with a fault.
 */
#include "standalone/StandAlone_ShowFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include "rdm/table/RDM_ParameterEditRules.h"
#include "utility/AppConstants.h"
#include "utility/FileLoader.h"
#include "utility/SaveFileCommit.h"

namespace StandAlone_ShowFileDetail {
// Returns false and leaves the reason in *error; a caller that passed no error pointer just loses
// the text.
bool showFileRefuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// High byte first, the order showFileRead16 expects: 300 is stored as 1, 44.
void showFileAppend16(QByteArray &out, quint32 value)
{
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// Clamps instead of wrapping, so a negative time becomes 0 and 70000 becomes 65535.
quint16 showFileHeld(qint64 value)
{
    return quint16(std::clamp<qint64>(value, 0, 65535));
}

// A chunk: type, payload length, payload.
QByteArray showFileChunk(quint8 type, const QByteArray &payload)
{
    QByteArray out;
    out.reserve(payload.size() + 3);
    out.append(char(type));
    showFileAppend16(out, quint32(payload.size()));
    out.append(payload);
    return out;
}

// The caller must have checked that at + 1 is inside the array. The quint8 casts keep bytes from
// 128 up from being read as negative.
quint16 showFileRead16(const QByteArray &bytes, qsizetype at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}
} // namespace StandAlone_ShowFileDetail

using namespace StandAlone_ShowFileDetail;

// The file keeps the time left after the fade in, not the whole duration: duration 50 with up fade
// 20 is stored as 30. A fade longer than the duration gives 0.
quint16 StandAlone_ShowFile::storedHold(const StandAlone_Scenes &scene)
{
    return showFileHeld(qint64(scene.duration) - qint64(scene.upFade));
}

quint16 StandAlone_ShowFile::storedFade(const StandAlone_Scenes &scene)
{
    return showFileHeld(scene.upFade);
}

QByteArray StandAlone_ShowFile::nameChunk(const QString &name, QString *error)
{
    // The limit counts UTF-8 bytes, not characters, so it is checked after the conversion.
    const QByteArray payload = name.toUtf8();
    if (payload.size() > kMaxPayload) {
        showFileRefuse(error, QStringLiteral("The show name is longer than a chunk holds"));
        return {};
    }
    // Even an empty name makes a chunk of three header bytes, which is why an empty result can
    // stand for failure.
    return showFileChunk(NameChunk, payload);
}

QByteArray StandAlone_ShowFile::screenInfoChunk(const QList<StandAlone_Scenes> &timing, QString *error)
{
    if (timing.size() > kMaxScenes) {
        showFileRefuse(error, QStringLiteral("A show holds at most %1 scenes, this one has %2")
                                  .arg(kMaxScenes)
                                  .arg(timing.size()));
        return {};
    }
    // One count byte, then four bytes per scene, hold before fade: 3 scenes make 1 + 4 * 3 = 13
    // bytes. The reader refuses any other length.
    QByteArray payload;
    payload.append(char(timing.size()));
    for (const StandAlone_Scenes &scene : timing) {
        showFileAppend16(payload, storedHold(scene));
        showFileAppend16(payload, storedFade(scene));
    }
    return showFileChunk(ScreenInfoChunk, payload);
}

// Payload order: fixture id, model id, label length, label, mode, channel count, then one block of
// channelCount bytes per scene. With a 4-byte label, 12 channels and 3 scenes that is 7 + 4 + 36 =
// 47 bytes.
QByteArray StandAlone_ShowFile::fixtureChunk(const Fixture &fixture, int sceneCount, QString *error)
{
    const int c = fixture.channelCount;
    if (c < 1 || c > kMaxChannels) {
        showFileRefuse(error, QStringLiteral("A fixture of %1 channels cannot be stored (1 to %2)")
                                  .arg(c)
                                  .arg(kMaxChannels));
        return {};
    }
    if (sceneCount < 0 || sceneCount > kMaxScenes) {
        showFileRefuse(error, QStringLiteral("A show holds at most %1 scenes").arg(kMaxScenes));
        return {};
    }
    // The label's length goes into a single byte ahead of it, so it is cut before its size is
    // taken.
    const QByteArray label =
        RDM_ParameterEditRules::cutUtf8(fixture.label.toUtf8(), kMaxLabelBytes);
    QByteArray payload;
    showFileAppend16(payload, fixture.fixtureId);
    showFileAppend16(payload, fixture.deviceModelId);
    payload.append(char(label.size()));
    payload.append(label);
    payload.append(char(fixture.mode));
    payload.append(char(c));
    for (int k = 0; k < sceneCount; ++k) {
        // A scene or channel without a value is written as 0 instead of being left out, so each
        // scene fills exactly c bytes. Text that is not a whole number also becomes 0.
        const QStringList values = k < fixture.sceneValues.size() ? fixture.sceneValues.at(k) : QStringList();
        int i = 0;
        while (i < c) {
            const int v = i < values.size() ? values.at(i).trimmed().toInt() : 0;
            // A coarse channel's value covers its own byte and the next one: 300 is written as 1,
            // 44. The following channel's own entry is skipped, as its byte is already filled.
            if (fixture.coarseChannels.contains(i)) {
                payload.append(char((v >> 8) & 0xFF));
                // A coarse channel in the last place has no room for a low byte. Writing one would
                // make the block c + 1 bytes long and shift all later scenes.
                if (i + 1 < c)
                    payload.append(char(v & 0xFF));
                i += 2;
            } else {
                payload.append(char(v & 0xFF));
                ++i;
            }
        }
    }
    if (payload.size() > kMaxPayload) {
        showFileRefuse(error, QStringLiteral("A fixture's scenes are longer than a chunk holds"));
        return {};
    }
    return showFileChunk(FixtureChunk, payload);
}

// The same timing list gives both the scene count in the timing chunk and the number of value
// blocks in each fixture, so the two agree. The first part that fails ends the build with its
// reason in *error, and no partial image is returned.
QByteArray StandAlone_ShowFile::build(const QString &name, const QList<StandAlone_Scenes> &timing,
                                      const QList<Fixture> &fixtures, QString *error)
{
    if (fixtures.size() > kMaxFixtures) {
        showFileRefuse(error, QStringLiteral("A show holds at most %1 fixtures").arg(kMaxFixtures));
        return {};
    }
    // A copy, so appending to it leaves the shared signature constant unchanged.
    QByteArray image = SIGNATURE_STAND_ALONE_SHOW;
    const QByteArray nameBytes = nameChunk(name, error);
    if (nameBytes.isEmpty())
        return {};
    image.append(nameBytes);
    const QByteArray screen = screenInfoChunk(timing, error);
    if (screen.isEmpty())
        return {};
    image.append(screen);
    for (const Fixture &fixture : fixtures) {
        const QByteArray chunk = fixtureChunk(fixture, int(timing.size()), error);
        if (chunk.isEmpty())
            return {};
        image.append(chunk);
    }
    return image;
}

// Sorts parse errors into two faults: no bytes at all is Empty, anything else refused is Damaged.
// The error text from parseChunks is kept.
StandAlone_ShowFile::ReadResult StandAlone_ShowFile::parse(const QByteArray &bytes)
{
    ReadResult result = parseChunks(bytes);
    if (!result.error.isEmpty())
        result.fault = bytes.isEmpty() ? Fault::Empty : Fault::Damaged;
    return result;
}

// On an error the result may already hold a name and the fixtures read before it, so callers must
// look at the error first.
StandAlone_ShowFile::ReadResult StandAlone_ShowFile::parseChunks(const QByteArray &bytes)
{
    ReadResult result;
    const QByteArray &signature = SIGNATURE_STAND_ALONE_SHOW;
    if (bytes.size() < signature.size()) {
        result.error = QStringLiteral(" Show file too short for header check, size=%1").arg(bytes.size());
        return result;
    }
    if (!bytes.startsWith(signature)) {
        result.error = QStringLiteral("Unsupported File");
        return result;
    }
    if (bytes.size() == signature.size()) {
        result.error = QStringLiteral("Show file holds its signature only, no show");
        return result;
    }
    // Grows with each timing chunk; a fixture gets the scenes collected up to its own place in the
    // file.
    QList<StandAlone_ShowScene> scenes;
    qsizetype at = signature.size();
    const qsizetype end = bytes.size();
    // A chunk header takes three bytes; with fewer left the loop ends and the remainder is
    // reported below.
    while (end - at >= 3) {
        const quint8 type = quint8(bytes.at(at));
        const qsizetype length = showFileRead16(bytes, at + 1);
        const qsizetype payload = at + 3;
        // Checked before the payload is touched, so the cases below need to test their offsets
        // only against length.
        if (end - payload < length) {
            result.error = QStringLiteral("Chunk at %1 runs past the end of the file").arg(at);
            return result;
        }
        switch (type) {
        case NameChunk:
            result.name = QString::fromUtf8(bytes.constData() + payload, length);
            break;
        case ScreenInfoChunk: {
            // An empty payload counts as 0 groups and then fails the length test, since even a
            // timing chunk without scenes needs its count byte.
            const qsizetype groups = length >= 1 ? quint8(bytes.at(payload)) : 0;
            if (length != 1 + 4 * groups) {
                result.error = QStringLiteral("Scene timing chunk at %1: %2 scenes counted, %3 bytes of times")
                                   .arg(at)
                                   .arg(groups)
                                   .arg(length >= 1 ? length - 1 : 0);
                return result;
            }
            // The limit holds for the sum over all timing chunks, not for each one.
            if (scenes.size() + groups > kMaxScenes) {
                result.error = QStringLiteral("More than %1 scenes").arg(kMaxScenes);
                return result;
            }
            for (qsizetype g = 0; g < groups; ++g) {
                StandAlone_ShowScene scene;
                scene.hold = showFileRead16(bytes, payload + 1 + 4 * g);
                scene.fade = showFileRead16(bytes, payload + 3 + 4 * g);
                scenes.append(scene);
            }
            break;
        }
        case FixtureChunk: {
            // Five bytes reach up to the label length, which must be readable before the rest can
            // be located.
            if (length < 5) {
                result.error = QStringLiteral("Fixture chunk at %1 too short").arg(at);
                return result;
            }
            const qsizetype b = quint8(bytes.at(payload + 4));
            // Seven fixed bytes plus the label: ids 4, label length 1, mode 1, channel count 1. A
            // label of 4 bytes needs at least 11.
            if (length < 7 + b) {
                result.error = QStringLiteral("Fixture chunk at %1: label past the chunk").arg(at);
                return result;
            }
            StandAlone_ShowFixture fixture;
            fixture.fixtureId = showFileRead16(bytes, payload);
            fixture.deviceModelId = showFileRead16(bytes, payload + 2);
            fixture.label = QString::fromUtf8(bytes.constData() + payload + 5, b);
            fixture.mode = quint8(bytes.at(payload + 5 + b));
            const qsizetype c = quint8(bytes.at(payload + 6 + b));
            // Earlier builds saved a fixture whose channels were not known with none and
            // no value bytes: it is read (the load step tells the user it holds no values
            // for the fixture) rather than costing the user the whole show.
            if (c > kMaxChannels) {
                result.error = QStringLiteral("Fixture chunk at %1: %2 channels (at most %3)")
                                   .arg(at)
                                   .arg(c)
                                   .arg(kMaxChannels);
                return result;
            }
            const qsizetype values = payload + 7 + b;
            // The value bytes must match exactly: 12 channels and 3 scenes need 36. With no
            // channels, none may follow.
            if (length - 7 - b != c * scenes.size()) {
                result.error = QStringLiteral("Fixture chunk at %1: %2 value bytes for %3 scenes of %4 channels")
                                   .arg(at)
                                   .arg(length - 7 - b)
                                   .arg(scenes.size())
                                   .arg(c);
                return result;
            }
            if (result.fixtures.size() >= kMaxFixtures) {
                result.error = QStringLiteral("More than %1 fixtures").arg(kMaxFixtures);
                return result;
            }
            // The show's scene list is shared, not copied per fixture.
            fixture.scenes = scenes;
            fixture.channelCount = quint8(c);
            fixture.values = bytes.mid(values, c * scenes.size());
            result.fixtures.append(fixture);
            break;
        }
        default:
            result.error = QStringLiteral("Unknown chunk type %1 at %2").arg(type).arg(at);
            return result;
        }
        // Moves on by the stored length, so the next header starts right after this payload.
        at = payload + length;
    }
    // One or two bytes too few for a header still make the file an error.
    if (at != end)
        result.error = QStringLiteral("%1 stray bytes at the end").arg(end - at);
    return result;
}

// Failures before parsing come back as an otherwise empty result; once the bytes are in memory,
// parse decides the fault.
StandAlone_ShowFile::ReadResult StandAlone_ShowFile::read(const QString &path)
{
    const auto refused = [](Fault fault, const QString &error) {
        ReadResult result;
        result.fault = fault;
        result.error = error;
        return result;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A failed open is split by whether the path exists, so a missing file is told apart from
        // one that cannot be opened.
        return refused(file.exists() ? Fault::Unreadable : Fault::Missing,
                       QStringLiteral("Failed to open file: %1").arg(file.errorString()));
    }
    // Refuses by the reported size first, before anything is loaded.
    if (file.size() > kMaxFileBytes)
        return refused(Fault::TooLarge, QStringLiteral("Show file too large: %1 bytes").arg(file.size()));
    // Read at most one byte past the cap: a file that grew meanwhile is refused too. The
    // buffer grows with what the file holds, not with the cap.
    const QByteArray bytes = FileLoader::readAtMost(file, kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return refused(Fault::TooLarge, QStringLiteral("Show file too large"));
    // A read error can leave a shortened array, which would otherwise be parsed and reported as
    // damaged.
    if (file.error() != QFileDevice::NoError)
        return refused(Fault::Unreadable, QStringLiteral("Failed to read file: %1").arg(file.errorString()));
    return parse(bytes);
}

// Checks the target before opening anything, so each refusal can name its cause. Failed comes with
// a reason in *error.
StandAlone_ShowFile::WriteResult StandAlone_ShowFile::write(const QString &path, const QByteArray &image,
                                                            bool overwrite, QString *error)
{
    if (path.isEmpty() || image.isEmpty()) {
        showFileRefuse(error, QStringLiteral("Nothing to write"));
        return Failed;
    }
    // The reasons say what the technician can do about them; the system's own words
    // (often only "Unknown error" once a buffered write failed) follow in brackets.
    const QFileInfo target(path);
    if (!QFileInfo(target.absolutePath()).isDir()) {
        showFileRefuse(error, QStringLiteral("the folder does not exist"));
        return Failed;
    }
    // Only a file can be replaced by the show: a folder of its name is not offered for
    // overwriting.
    if (target.isDir()) {
        showFileRefuse(error, QStringLiteral("a folder named %1 is in the way of the file").arg(target.fileName()));
        return Failed;
    }
    // Exists is an answer, not an error: no reason is set and nothing is written. The caller can
    // ask the user and call again with overwrite set.
    if (!overwrite && target.exists())
        return Exists;
    // QSaveFile writes to a temporary file, so an existing show keeps its old content until the
    // commit succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        showFileRefuse(error, QStringLiteral("the folder cannot be written into (%1)").arg(file.errorString()));
        return Failed;
    }
    const auto notWhole = [error](const QString &why) {
        showFileRefuse(error, QStringLiteral("the file could not be written whole, the disk may be full (%1)").arg(why));
    };
    // A short write counts as failure. Cancelling discards the temporary file; the error text is
    // taken before that.
    if (file.write(image) != image.size()) {
        notWhole(file.errorString());
        file.cancelWriting();
        return Failed;
    }
    QString why;
    // Buffered data may fail only here, so Written is returned only after the commit has
    // succeeded.
    if (!SaveFileCommit::commit(file, &why)) {
        notWhole(why);
        return Failed;
    }
    return Written;
}
