/*
 * Builds ZIP archives for tests, plain ones as well as unusual ones. file(), folder(), symlink()
 * and encrypted() only record entries; nothing reaches the disk until write() passes them to
 * libzip or writeFolder() lays them out as ordinary files. writeChain() and writeStreamed() use no
 * recorded entries: they put the bytes together by hand from little-endian helpers, for layouts
 * such as overlapping records or sizes that follow the data. damage() and truncate() alter an
 * archive already on disk, and picture() returns a PNG whose header claims a chosen size.
 */
#include "GdtfBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <algorithm>

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace {
// libzip takes names as C strings, so a NUL byte is written as this stand-in and
// put back into the written file afterwards.
constexpr char nulStandIn = '\x7f';

QByteArray standIn(const QByteArray &name)
{
    QByteArray copy = name;
    copy.replace('\0', nulStandIn);
    return copy;
}
}  // namespace

GdtfBuilder &GdtfBuilder::description(const QByteArray &xml, Compression compression)
{
    return file("description.xml", xml, compression);
}

GdtfBuilder &GdtfBuilder::file(const QByteArray &name, const QByteArray &data, Compression compression)
{
    m_entries.append({Kind::File, name, data, compression});
    return *this;
}

GdtfBuilder &GdtfBuilder::folder(const QByteArray &name)
{
    m_entries.append({Kind::Folder, name, {}, Compression::Stored});
    return *this;
}

// The target travels as the entry's data, which is how ZIP keeps symbolic links; write() adds the
// file mode that marks it as one.
GdtfBuilder &GdtfBuilder::symlink(const QByteArray &name, const QByteArray &target)
{
    m_entries.append({Kind::Symlink, name, target, Compression::Stored});
    return *this;
}

GdtfBuilder &GdtfBuilder::encrypted(const QByteArray &name, const QByteArray &data)
{
    m_entries.append({Kind::Encrypted, name, data, Compression::Deflated});
    return *this;
}

// Replaces whatever is at the path. Every failure returns false, with the reason in `error` unless
// that is null.
bool GdtfBuilder::write(const QString &archivePath, QString *error) const
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    int openError = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (!archive)
        return fail(QStringLiteral("zip_open failed: %1").arg(openError));
    bool patchNul = false;
    for (const Entry &entry : m_entries) {
        const QByteArray name = standIn(entry.name);
        // Differs only when the name held a NUL; one such entry is enough to need the patching
        // pass after closing.
        patchNul = patchNul || name != entry.name;
        zip_int64_t index = -1;
        if (entry.kind == Kind::Folder) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_RAW);
        } else {
            // The data stays alive in m_entries until zip_close has read it.
            zip_source_t *source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
            if (!source) {
                zip_discard(archive);
                return fail(QStringLiteral("zip_source_buffer failed"));
            }
            // On success the archive owns the source; on failure it is still ours to free.
            // Overwriting means a file name recorded twice ends up as one entry with the later
            // data.
            index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
            if (index < 0)
                zip_source_free(source);
        }
        if (index < 0) {
            // The message belongs to the archive, so it is copied before zip_discard frees it.
            const QString why = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return fail(why);
        }
        const auto at = zip_uint64_t(index);
        bool ok = true;
        // A symlink is told by its Unix mode in the upper 16 bits of the external attributes:
        // S_IFLNK | 0777 is 0xA1FF, stored as 0xA1FF0000. Its target is stored without
        // compression.
        if (entry.kind == Kind::File)
            ok = zip_set_file_compression(archive, at,
                                          entry.compression == Compression::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0)
                 == 0;
        else if (entry.kind == Kind::Symlink)
            ok = zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16)
                     == 0
                 && zip_set_file_compression(archive, at, ZIP_CM_STORE, 0) == 0;
        else if (entry.kind == Kind::Encrypted)
            ok = zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret") == 0;
        if (!ok) {
            const QString why = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            return fail(why);
        }
    }
    // libzip reads the sources and writes the file only here. A failed close leaves the archive
    // open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return fail(why);
    }
    if (patchNul) {
        QFile file(archivePath);
        if (!file.open(QIODevice::ReadWrite))
            return fail(file.errorString());
        QByteArray bytes = file.readAll();
        // One byte is swapped for one byte, so the sizes and offsets libzip wrote stay right. The
        // replacement runs over the whole file because a name stands both in its local header and
        // in the central directory.
        for (const Entry &entry : m_entries) {
            if (entry.name.contains('\0'))
                bytes.replace(standIn(entry.name), entry.name);
        }
        file.seek(0);
        if (file.write(bytes) != bytes.size())
            return fail(file.errorString());
    }
    return true;
}

// Lays out files and folders only; symlinks and encrypted entries are skipped. It stops at the
// first failure and leaves what was written until then.
bool GdtfBuilder::writeFolder(const QString &folderPath) const
{
    QDir root(folderPath);
    if (!root.mkpath(QStringLiteral(".")))
        return false;
    for (const Entry &entry : m_entries) {
        const QString name = QString::fromUtf8(entry.name);
        if (entry.kind == Kind::Folder) {
            if (!root.mkpath(name))
                return false;
            continue;
        }
        if (entry.kind != Kind::File)
            continue;
        const QString path = root.filePath(name);
        // A file may sit in a folder that has no entry of its own, so its parents are made first.
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(entry.data) != entry.data.size())
            return false;
    }
    return true;
}

namespace {
// Appends the lowest `bytes` bytes, least significant first, and drops the rest: 0x04034b50 in 4
// bytes becomes 50 4B 03 04.
void putLe(QByteArray &out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i)));
}

// The fields local and directory headers share from "version needed" on: stored,
// no flags, a fixed time, the CRC and both sizes, the name length.
QByteArray commonFields(const QByteArray &name, const QByteArray &data)
{
    QByteArray out;
    putLe(out, 20, 2);
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, 0x0021, 2);
    putLe(out, 0x5A21, 2);
    putLe(out, crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())), 4);
    // The packed and the unpacked size are the same because the data is stored.
    putLe(out, quint64(data.size()), 4);
    putLe(out, quint64(data.size()), 4);
    putLe(out, quint64(name.size()), 2);
    return out;
}

// A central directory record from its extra field length on: no extra field, comment
// or disk, the external attributes given, the local header's offset and the name.
void directoryTail(QByteArray &directory, quint64 externalAttributes, quint64 localOffset, const QByteArray &name)
{
    putLe(directory, 0, 2);  // extra field length
    putLe(directory, 0, 2);  // comment length
    putLe(directory, 0, 2);  // disk
    putLe(directory, 0, 2);  // internal attributes
    putLe(directory, externalAttributes, 4);
    putLe(directory, localOffset, 4);
    directory += name;
}

// Writes the entries' local records, their central directory and its end record.
bool writeArchiveBytes(const QString &archivePath, const QByteArray &body, const QByteArray &directory,
                       qsizetype entries)
{
    // The directory starts right after the body, so the body's size doubles as the directory's
    // offset. The entry count is written twice, for this disk and for the whole archive.
    QByteArray end;
    putLe(end, 0x06054b50, 4);
    putLe(end, 0, 4);
    putLe(end, quint64(entries), 2);
    putLe(end, quint64(entries), 2);
    putLe(end, quint64(directory.size()), 4);
    putLe(end, quint64(body.size()), 4);
    putLe(end, 0, 2);
    QFile file(archivePath);
    const QByteArray bytes = body + directory + end;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The header before the name is 30 bytes: 4 of signature, 24 of common fields, 2 of extra field
// length. writeChain() relies on that number.
QByteArray localRecord(const QByteArray &name, const QByteArray &data)
{
    QByteArray out;
    putLe(out, 0x04034b50, 4);
    out += commonFields(name, data);
    putLe(out, 0, 2);
    return out + name + data;
}
}  // namespace

// Each entry's data is the complete local record of the next one, and the last holds `innermost`.
// Nested, the records share their bytes: for names "a" and "b" and 5 innermost bytes, the offsets
// are 0 and 31 and the body is 67 bytes. Otherwise each record is written out in full, giving
// offsets 0 and 67 and a body of 103.
bool GdtfBuilder::writeChain(const QString &archivePath, const QList<QByteArray> &names, const QByteArray &innermost,
                             bool nested)
{
    QList<QByteArray> data(names.size());
    QByteArray record;
    // Runs from the last name back, since an entry's data needs the finished record of the one
    // after it.
    for (qsizetype k = names.size() - 1; k >= 0; --k) {
        data[k] = k + 1 == names.size() ? innermost : record;
        record = localRecord(names.at(k), data.at(k));
    }
    QByteArray body;
    QList<quint64> offsets;
    for (qsizetype k = 0; k < names.size(); ++k) {
        offsets.append(quint64(body.size()));
        const QByteArray whole = localRecord(names.at(k), data.at(k));
        // Nested, only header and name are added; the headers that follow, and the innermost data
        // at the end, are this entry's data.
        body += nested ? whole.left(30 + names.at(k).size()) : whole;
    }
    if (nested)
        body += innermost;
    QByteArray directory;
    for (qsizetype k = 0; k < names.size(); ++k) {
        putLe(directory, 0x02014b50, 4);
        putLe(directory, 20, 2);
        directory += commonFields(names.at(k), data.at(k));
        directoryTail(directory, 0, offsets.at(k), names.at(k));
    }
    return writeArchiveBytes(archivePath, body, directory, names.size());
}

namespace {
// Raw deflate data (no zlib header), as zip entries hold it.
QByteArray rawDeflate(const QByteArray &data)
{
    z_stream stream{};
    // Negative window bits make zlib leave out its header and checksum.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // With room for the worst case, a single deflate call with Z_FINISH can take all the input;
    // any result but Z_STREAM_END gives an empty array.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}
}  // namespace

bool GdtfBuilder::writeStreamed(const QString &archivePath, const QList<QPair<QByteArray, QByteArray>> &entries,
                                Compression compression)
{
    QByteArray body;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        const bool folderEntry = name.endsWith('/');
        const bool deflated = compression == Compression::Deflated && !folderEntry;
        const QByteArray packed = deflated ? rawDeflate(data) : data;
        if (deflated && packed.isEmpty() && !data.isEmpty())
            return false;
        const bool ascii = std::all_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) < 0x80; });
        // Bit 3 says that CRC and sizes follow the data in a descriptor; bit 11 marks the name as
        // UTF-8 and is set only when it has non-ASCII bytes.
        const quint64 flags = 0x0008 | (ascii ? 0 : 0x0800);
        const quint64 crc = crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
        const quint64 offset = quint64(body.size());
        // version needed, flags, method, time, date
        auto head = [&](QByteArray &out) {
            putLe(out, 20, 2);
            putLe(out, flags, 2);
            putLe(out, deflated ? 8 : 0, 2);
            putLe(out, 0x0021, 2);
            putLe(out, 0x5A21, 2);
        };
        putLe(body, 0x04034b50, 4);
        head(body);
        putLe(body, 0, 4);  // CRC, in the descriptor
        putLe(body, 0, 4);  // packed size, likewise
        putLe(body, 0, 4);  // size, likewise
        putLe(body, quint64(name.size()), 2);
        putLe(body, 0, 2);
        body += name + packed;
        // The descriptor holds the values left zero in the local header. The directory record
        // below repeats them, so a reader that starts there knows the sizes beforehand.
        putLe(body, 0x08074b50, 4);
        putLe(body, crc, 4);
        putLe(body, quint64(packed.size()), 4);
        putLe(body, quint64(data.size()), 4);

        putLe(directory, 0x02014b50, 4);
        putLe(directory, 0x0314, 2);  // made by: Unix, 2.0
        head(directory);
        putLe(directory, crc, 4);
        putLe(directory, quint64(packed.size()), 4);
        putLe(directory, quint64(data.size()), 4);
        putLe(directory, quint64(name.size()), 2);
        // The upper half is the Unix mode, which the "made by" field above makes meaningful; 0x10
        // is the DOS folder flag. A folder gets 0x41ED0010, a file 0x81A40000.
        directoryTail(directory, folderEntry ? (040755u << 16) | 0x10 : (0100644u << 16), offset, name);
    }
    return writeArchiveBytes(archivePath, body, directory, entries.size());
}

// Flips one bit in the first byte of the marker's first occurrence, so 'A' becomes 'a', and leaves
// length and checksums alone. The search sees the raw archive bytes, so text that was compressed
// is not found and the result is false.
bool GdtfBuilder::damage(const QString &archivePath, const QByteArray &marker)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return false;
    bytes[at] = char(bytes.at(at) ^ 0x20);
    // Reading moved the position to the end; without going back the bytes would be appended.
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

// Starts from a real 1x1 PNG and rewrites only the header's width, height and checksum. The header
// therefore passes its check while the pixel data still describes a single pixel, so huge sizes
// cost no memory here.
QByteArray GdtfBuilder::picture(quint32 width, quint32 height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_ARGB32).save(&buffer, "PNG");
    // The chunk type "IHDR", then width and height; the checksum covers type and data
    // (17 bytes) and follows them.
    const qsizetype header = bytes.indexOf("IHDR");
    qToBigEndian<quint32>(width, bytes.data() + header + 4);
    qToBigEndian<quint32>(height, bytes.data() + header + 8);
    const uLong crc = ::crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData() + header), 17);
    qToBigEndian<quint32>(quint32(crc), bytes.data() + header + 17);
    return bytes;
}

// Cutting from the end removes the end record and the directory first, as they are the last things
// in the archive.
bool GdtfBuilder::truncate(const QString &archivePath, qint64 keepBytes)
{
    QFile file(archivePath);
    return file.resize(keepBytes);
}
