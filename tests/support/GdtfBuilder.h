#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Builds GDTF archives for tests: a "description.xml" plus any other entries, zipped
// with libzip, stored or deflated. It also writes what a hostile archive holds:
// names that climb out or hold a NUL byte, symbolic links and encrypted entries.
// The damage helpers change a written archive in place.
class GdtfBuilder
{
public:
    enum class Compression { Stored, Deflated };

    // The entry "description.xml".
    GdtfBuilder &description(const QByteArray &xml, Compression compression = Compression::Deflated);
    // Any entry; the name is taken byte for byte (a NUL byte included).
    GdtfBuilder &file(const QByteArray &name, const QByteArray &data, Compression compression = Compression::Deflated);
    GdtfBuilder &folder(const QByteArray &name);
    GdtfBuilder &symlink(const QByteArray &name, const QByteArray &target);
    GdtfBuilder &encrypted(const QByteArray &name, const QByteArray &data);

    // Writes the archive; false (with a reason) when libzip refused.
    bool write(const QString &archivePath, QString *error = nullptr) const;
    // Writes "description.xml" (and the other plain files) into a folder, as an
    // unpacked archive would leave them.
    bool writeFolder(const QString &folderPath) const;

    // Writes, by hand, an archive of stored entries whose every entry but the last
    // holds, as its data, the header and data of the entry after it (the last holds
    // innermost). nested: the entries share those bytes, each header lying inside the
    // data of the one before; otherwise each entry has its own copy, back to back, the
    // way every real archive is laid out. Both unpack to the same files.
    static bool writeChain(const QString &archivePath, const QList<QByteArray> &names, const QByteArray &innermost,
                           bool nested);

    // Writes, by hand, an archive as writers that stream it write one: each entry's
    // local header leaves its CRC and sizes at 0 and a data descriptor (with its
    // signature) after the data gives them; the central directory has them as usual.
    // Names that are not plain ASCII are marked as UTF-8. Folders are the names that
    // end in "/" (their data empty).
    static bool writeStreamed(const QString &archivePath, const QList<QPair<QByteArray, QByteArray>> &entries,
                              Compression compression);

    // A PNG picture whose header declares width x height pixels: a real 1 x 1 picture
    // with its header chunk (and that chunk's checksum) rewritten, so that a small file
    // declares a picture of any size. Decoders read the size from the header alone.
    static QByteArray picture(quint32 width = 1, quint32 height = 1);

    // Flips the first byte of the first occurrence of marker in the file.
    static bool damage(const QString &archivePath, const QByteArray &marker);
    // Keeps the first bytes of the file only.
    static bool truncate(const QString &archivePath, qint64 keepBytes);

private:
    enum class Kind { File, Folder, Symlink, Encrypted };
    struct Entry
    {
        Kind kind = Kind::File;
        QByteArray name;
        QByteArray data;
        Compression compression = Compression::Deflated;
    };
    QList<Entry> m_entries;
};
