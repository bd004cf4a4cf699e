// The only file that sees libgsf and GLib: GIO's headers use "signals" as a
// name, so they stay out of every file that includes Qt's.
#include "exchange/CompoundFile.h"
#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

namespace {

void EnsureGsf()
{
    static const bool done = [] {
        gsf_init();
        return true;
    }();
    (void)done;
}

[[noreturn]] void RaiseGError(GError *err, const QString &fallback)
{
    QString text = fallback;
    if (err) {
        if (err->message && *err->message)
            text = fallback + QStringLiteral(": ") + QString::fromUtf8(err->message);
        g_error_free(err);
    }
    throw EFileError(text);
}

void Unref(void *object)
{
    if (object)
        g_object_unref(object);
}

// The file's bytes with the root entry's sibling links cleared, when the root
// entry has siblings (which the format forbids); an empty array otherwise, or
// when the header or directory cannot be read here (the library then refuses
// the file with its own reason). The library reads a root sibling as a second
// root and loses it (its memory is never freed) without reading anything of
// it, so the file is read as the library reads it, without that loss.
QByteArray WithoutRootSiblings(QFile &file)
{
    constexpr int headerSize = 512, entrySize = 128, leftSibling = 0x44, rightSibling = 0x48;
    const QByteArray header = file.read(headerSize);
    if (header.size() < headerSize)
        return {};
    const auto le16 = [](const QByteArray &b, int at) {
        return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
    };
    const auto le32 = [](const QByteArray &b, qint64 at) {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
               quint32(quint8(b[at + 3])) << 24;
    };
    const int sectorShift = le16(header, 0x1E);
    const quint32 firstDirectorySector = le32(header, 0x30);
    if (sectorShift < 7 || sectorShift > 16 || firstDirectorySector >= 0xFFFFFFFA)
        return {};
    const qint64 root = (qint64(firstDirectorySector) + 1) << sectorShift;
    if (!file.seek(root))
        return {};
    const QByteArray entry = file.read(entrySize);
    constexpr quint32 noStream = 0xFFFFFFFF;
    if (entry.size() < entrySize || (le32(entry, leftSibling) == noStream && le32(entry, rightSibling) == noStream))
        return {};
    if (!file.seek(0))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.size() < root + entrySize)
        return {};
    bytes.replace(root + leftSibling, 8, QByteArray(8, char(0xFF)));
    return bytes;
}

} // namespace

bool IsCompoundFile(const QString &path)
{
    static const char signature[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0),
                                      char(0xA1), char(0xB1), char(0x1A), char(0xE1)};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(8) == QByteArray(signature, 8);
}

// ---------------------------------------------------------------------------

struct CompoundFileReader::Impl {
    GsfInput *input = nullptr;
    GsfInfile *infile = nullptr;
    qint64 fileSize = 0;
};

CompoundFileReader::CompoundFileReader() : d(std::make_unique<Impl>()) {}
CompoundFileReader::~CompoundFileReader() { Close(); }

void CompoundFileReader::Open(const QString &path)
{
    EnsureGsf();
    Close();
    GError *err = nullptr;
    const QByteArray local = QFile::encodeName(path);
    d->input = gsf_input_stdio_new(local.constData(), &err);
    if (!d->input)
        RaiseGError(err, QStringLiteral("Cannot open \"%1\"").arg(path));
    d->fileSize = QFileInfo(path).size();
    QFile raw(path);
    const QByteArray mended = raw.open(QIODevice::ReadOnly) ? WithoutRootSiblings(raw) : QByteArray();
    if (!mended.isEmpty()) {
        Unref(d->input);
        d->input = gsf_input_memory_new(static_cast<const guint8 *>(g_memdup2(mended.constData(), mended.size())),
                                        mended.size(), TRUE);
    }
    d->infile = gsf_infile_msole_new(d->input, &err);
    if (!d->infile) {
        Close();
        RaiseGError(err, QStringLiteral("\"%1\" is not a valid structured-storage file").arg(path));
    }
}

void CompoundFileReader::Close()
{
    Unref(d->infile);
    d->infile = nullptr;
    Unref(d->input);
    d->input = nullptr;
}

namespace {

// The element at Path below Root, with a reference of its own (the root
// itself gets one more); nullptr when a part is missing or not a storage.
GsfInput *ElementAt(GsfInfile *Root, const QString &Path)
{
    GsfInput *current = GSF_INPUT(g_object_ref(Root));
    for (const QString &part : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        GsfInput *child = nullptr;
        if (GSF_IS_INFILE(current) && gsf_infile_num_children(GSF_INFILE(current)) >= 0) {
            const QByteArray utf8 = part.toUtf8();
            child = gsf_infile_child_by_name(GSF_INFILE(current), utf8.constData());
        }
        g_object_unref(current);
        if (!child)
            return nullptr;
        current = child;
    }
    return current;
}

} // namespace

QStringList CompoundFileReader::TopLevelNames() const { return ChildNames(QString()); }

QStringList CompoundFileReader::ChildNames(const QString &Path) const
{
    QStringList names;
    if (!d->infile)
        return names;
    GsfInput *element = ElementAt(d->infile, Path);
    if (!element)
        return names;
    if (GSF_IS_INFILE(element)) {
        const int n = gsf_infile_num_children(GSF_INFILE(element));
        for (int i = 0; i < n; ++i) {
            const char *name = gsf_infile_name_by_index(GSF_INFILE(element), i);
            if (name)
                names << QString::fromUtf8(name);
        }
    }
    g_object_unref(element);
    return names;
}

bool CompoundFileReader::IsStorage(const QString &Path) const
{
    if (!d->infile)
        return false;
    GsfInput *element = ElementAt(d->infile, Path);
    if (!element)
        return false;
    const bool storage = GSF_IS_INFILE(element) && gsf_infile_num_children(GSF_INFILE(element)) >= 0;
    g_object_unref(element);
    return storage;
}

QByteArray CompoundFileReader::ReadStream(const QString &name) const
{
    if (!d->infile)
        throw EFileError(QStringLiteral("No structured-storage file is open"));
    GsfInput *child = name.isEmpty() ? nullptr : ElementAt(d->infile, name);
    if (child && GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
        g_object_unref(child);
        child = nullptr;
    }
    if (!child)
        throw EFileError(QStringLiteral("The stream \"%1\" cannot be opened").arg(name));
    const gsf_off_t size = gsf_input_size(child);
    if (size < 0 || size > d->fileSize) {
        g_object_unref(child);
        throw EFileError(QStringLiteral("The stream \"%1\" is damaged").arg(name));
    }
    QByteArray data;
    data.resize(qsizetype(size));
    qsizetype done = 0;
    while (done < data.size()) {
        const qsizetype chunk = qMin<qsizetype>(data.size() - done, 1 << 20);
        if (!gsf_input_read(child, size_t(chunk), reinterpret_cast<guint8 *>(data.data() + done))) {
            g_object_unref(child);
            throw EFileError(QStringLiteral("The stream \"%1\" cannot be read").arg(name));
        }
        done += chunk;
    }
    g_object_unref(child);
    return data;
}

// ---------------------------------------------------------------------------

struct CompoundFileWriter::Impl {
    GsfOutput *sink = nullptr;
    GsfOutfile *outfile = nullptr;
    // Storages made inside the root, by path, in the order they were made.
    QList<QPair<QString, GsfOutfile *>> storages;

    GsfOutfile *Storage(const QString &Path)
    {
        if (Path.isEmpty())
            return outfile;
        for (const auto &s : std::as_const(storages))
            if (s.first == Path)
                return s.second;
        const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
        GsfOutfile *parent = Storage(slash < 0 ? QString() : Path.left(slash));
        const QByteArray utf8 = Path.mid(slash + 1).toUtf8();
        GsfOutput *made = gsf_outfile_new_child(parent, utf8.constData(), TRUE);
        if (!made)
            throw EFileError(QStringLiteral("The storage \"%1\" cannot be created").arg(Path));
        storages.append({Path, GSF_OUTFILE(made)});
        return GSF_OUTFILE(made);
    }

    // Closes the storages, the innermost first; true when all closed cleanly.
    bool CloseStorages()
    {
        bool ok = true;
        for (qsizetype i = storages.size() - 1; i >= 0; --i) {
            ok = gsf_output_close(GSF_OUTPUT(storages.at(i).second)) && ok;
            g_object_unref(storages.at(i).second);
        }
        storages.clear();
        return ok;
    }
};

CompoundFileWriter::CompoundFileWriter() : d(std::make_unique<Impl>()) {}

// The file is written only by Close: one left unfinished (an error while
// filling it) must not replace the file named.
CompoundFileWriter::~CompoundFileWriter() { Abandon(); }

void CompoundFileWriter::Create(const QString &path)
{
    EnsureGsf();
    if (IsOpen())
        Close();
    GError *err = nullptr;
    const QByteArray local = QFile::encodeName(path);
    d->sink = gsf_output_stdio_new(local.constData(), &err);
    if (!d->sink)
        RaiseGError(err, QStringLiteral("Cannot create \"%1\"").arg(path));
    d->outfile = gsf_outfile_msole_new(d->sink);
    if (!d->outfile) {
        gsf_output_close(d->sink);
        Unref(d->sink);
        d->sink = nullptr;
        throw EFileError(QStringLiteral("Cannot create \"%1\"").arg(path));
    }
}

void CompoundFileWriter::Abandon()
{
    if (!d->outfile)
        return;
    // The sink writes to a temporary file beside the file named and puts it
    // in its place when it closes, unless it failed: marked so, it removes
    // the temporary file and leaves the named one as it was.
    gsf_output_set_error(d->sink, 0, "abandoned");
    d->CloseStorages();
    gsf_output_close(GSF_OUTPUT(d->outfile));
    Unref(d->outfile);
    d->outfile = nullptr;
    if (!gsf_output_is_closed(d->sink))
        gsf_output_close(d->sink);
    Unref(d->sink);
    d->sink = nullptr;
}

bool CompoundFileWriter::IsOpen() const { return d->outfile != nullptr; }

void CompoundFileWriter::AddStream(const QString &name, const QByteArray &data)
{
    if (!d->outfile)
        throw EFileError(QStringLiteral("No structured-storage file is open"));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    GsfOutfile *parent = d->Storage(slash < 0 ? QString() : name.left(slash));
    const QByteArray utf8 = name.mid(slash + 1).toUtf8();
    GsfOutput *child = gsf_outfile_new_child(parent, utf8.constData(), FALSE);
    if (!child)
        throw EFileError(QStringLiteral("The stream \"%1\" cannot be created").arg(name));
    const bool written = gsf_output_write(child, size_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
    const bool closed = gsf_output_close(child);
    g_object_unref(child);
    if (!written || !closed)
        throw EFileError(QStringLiteral("The stream \"%1\" cannot be written").arg(name));
}

void CompoundFileWriter::Close()
{
    if (!d->outfile)
        return;
    bool ok = d->CloseStorages();
    ok = gsf_output_close(GSF_OUTPUT(d->outfile)) && ok;
    Unref(d->outfile);
    d->outfile = nullptr;
    // Closing the structured file closes its sink as well.
    if (!gsf_output_is_closed(d->sink))
        ok = gsf_output_close(d->sink) && ok;
    Unref(d->sink);
    d->sink = nullptr;
    if (!ok)
        throw EFileError(QStringLiteral("The structured-storage file cannot be written"));
}
