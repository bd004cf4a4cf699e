// The only file that sees libgsf and GLib: GIO's headers use "signals" as a
// name, so they stay out of every file that includes Qt's.
//
// libgsf is opened with the first structured-storage file read or written,
// not at start: the program starts without it and the XML and compression
// libraries under it. Its headers give the types; its routines are found in
// the opened library.
#include "exchange/CompoundFile.h"
#include "platform/Errors.h"
#include "platform/SystemLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

namespace {

// The libgsf routines this file calls, found once.
struct GsfLibrary {
    decltype(&gsf_init) init = nullptr;
    decltype(&gsf_infile_get_type) infile_get_type = nullptr;
    decltype(&gsf_input_stdio_new) input_stdio_new = nullptr;
    decltype(&gsf_input_size) input_size = nullptr;
    decltype(&gsf_input_read) input_read = nullptr;
    decltype(&gsf_infile_msole_new) infile_msole_new = nullptr;
    decltype(&gsf_infile_num_children) infile_num_children = nullptr;
    decltype(&gsf_infile_name_by_index) infile_name_by_index = nullptr;
    decltype(&gsf_infile_child_by_name) infile_child_by_name = nullptr;
    decltype(&gsf_output_stdio_new) output_stdio_new = nullptr;
    decltype(&gsf_output_write) output_write = nullptr;
    decltype(&gsf_output_close) output_close = nullptr;
    decltype(&gsf_output_is_closed) output_is_closed = nullptr;
    decltype(&gsf_outfile_msole_new) outfile_msole_new = nullptr;
    decltype(&gsf_outfile_new_child) outfile_new_child = nullptr;
    // GObject's, found through libgsf, which is linked with GObject.
    decltype(&g_object_ref) object_ref = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
    decltype(&g_type_check_instance_is_a) type_check_instance_is_a = nullptr;
    // Why the library cannot be used; empty when it can.
    QString error;
};

GsfLibrary LoadGsf()
{
    GsfLibrary g;
    static SystemLibrary library(QStringLiteral("gsf-1"), 114);
    library.Find("gsf_init", g.init);
    library.Find("gsf_infile_get_type", g.infile_get_type);
    library.Find("gsf_input_stdio_new", g.input_stdio_new);
    library.Find("gsf_input_size", g.input_size);
    library.Find("gsf_input_read", g.input_read);
    library.Find("gsf_infile_msole_new", g.infile_msole_new);
    library.Find("gsf_infile_num_children", g.infile_num_children);
    library.Find("gsf_infile_name_by_index", g.infile_name_by_index);
    library.Find("gsf_infile_child_by_name", g.infile_child_by_name);
    library.Find("gsf_output_stdio_new", g.output_stdio_new);
    library.Find("gsf_output_write", g.output_write);
    library.Find("gsf_output_close", g.output_close);
    library.Find("gsf_output_is_closed", g.output_is_closed);
    library.Find("gsf_outfile_msole_new", g.outfile_msole_new);
    library.Find("gsf_outfile_new_child", g.outfile_new_child);
    library.Find("g_object_ref", g.object_ref);
    library.Find("g_object_unref", g.object_unref);
    library.Find("g_type_check_instance_is_a", g.type_check_instance_is_a);
    g.error = library.Error();
    if (g.error.isEmpty())
        g.init();
    return g;
}

// libgsf, opened and set up on the first call; throws when it cannot be used.
const GsfLibrary &Gsf()
{
    static const GsfLibrary gsf = LoadGsf();
    if (!gsf.error.isEmpty())
        SystemLibrary::RaiseNotLoaded(QStringLiteral("Structured-storage files (Excel workbooks, .msg files)"),
                                      QStringLiteral("libgsf"), gsf.error);
    return gsf;
}

// A structured-storage element that holds other elements (a storage, or the
// root); a stream is not one.
bool IsInfile(GsfInput *element)
{
    return element && Gsf().type_check_instance_is_a(reinterpret_cast<GTypeInstance *>(element), Gsf().infile_get_type());
}

GsfInfile *AsInfile(GsfInput *element) { return reinterpret_cast<GsfInfile *>(element); }
GsfOutput *AsOutput(GsfOutfile *element) { return reinterpret_cast<GsfOutput *>(element); }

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
        Gsf().object_unref(object);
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
    const GsfLibrary &gsf = Gsf();
    Close();
    GError *err = nullptr;
    const QByteArray local = QFile::encodeName(path);
    d->input = gsf.input_stdio_new(local.constData(), &err);
    if (!d->input)
        RaiseGError(err, QStringLiteral("Cannot open \"%1\"").arg(path));
    d->fileSize = QFileInfo(path).size();
    d->infile = gsf.infile_msole_new(d->input, &err);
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
    auto *current = static_cast<GsfInput *>(Gsf().object_ref(Root));
    for (const QString &part : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        GsfInput *child = nullptr;
        if (IsInfile(current) && Gsf().infile_num_children(AsInfile(current)) >= 0) {
            const QByteArray utf8 = part.toUtf8();
            child = Gsf().infile_child_by_name(AsInfile(current), utf8.constData());
        }
        Unref(current);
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
    if (IsInfile(element)) {
        const int n = Gsf().infile_num_children(AsInfile(element));
        for (int i = 0; i < n; ++i) {
            const char *name = Gsf().infile_name_by_index(AsInfile(element), i);
            if (name)
                names << QString::fromUtf8(name);
        }
    }
    Unref(element);
    return names;
}

bool CompoundFileReader::IsStorage(const QString &Path) const
{
    if (!d->infile)
        return false;
    GsfInput *element = ElementAt(d->infile, Path);
    if (!element)
        return false;
    const bool storage = IsInfile(element) && Gsf().infile_num_children(AsInfile(element)) >= 0;
    Unref(element);
    return storage;
}

QByteArray CompoundFileReader::ReadStream(const QString &name) const
{
    if (!d->infile)
        throw EFileError(QStringLiteral("No structured-storage file is open"));
    GsfInput *child = name.isEmpty() ? nullptr : ElementAt(d->infile, name);
    if (child && IsInfile(child) && Gsf().infile_num_children(AsInfile(child)) >= 0) {
        Unref(child);
        child = nullptr;
    }
    if (!child)
        throw EFileError(QStringLiteral("The stream \"%1\" cannot be opened").arg(name));
    const gsf_off_t size = Gsf().input_size(child);
    if (size < 0 || size > d->fileSize) {
        Unref(child);
        throw EFileError(QStringLiteral("The stream \"%1\" is damaged").arg(name));
    }
    QByteArray data;
    data.resize(qsizetype(size));
    qsizetype done = 0;
    while (done < data.size()) {
        const qsizetype chunk = qMin<qsizetype>(data.size() - done, 1 << 20);
        if (!Gsf().input_read(child, size_t(chunk), reinterpret_cast<guint8 *>(data.data() + done))) {
            Unref(child);
            throw EFileError(QStringLiteral("The stream \"%1\" cannot be read").arg(name));
        }
        done += chunk;
    }
    Unref(child);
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
        GsfOutput *made = Gsf().outfile_new_child(parent, utf8.constData(), TRUE);
        if (!made)
            throw EFileError(QStringLiteral("The storage \"%1\" cannot be created").arg(Path));
        auto *storage = reinterpret_cast<GsfOutfile *>(made);
        storages.append({Path, storage});
        return storage;
    }

    // Closes the storages, the innermost first; true when all closed cleanly.
    bool CloseStorages()
    {
        bool ok = true;
        for (qsizetype i = storages.size() - 1; i >= 0; --i) {
            ok = Gsf().output_close(AsOutput(storages.at(i).second)) && ok;
            Unref(storages.at(i).second);
        }
        storages.clear();
        return ok;
    }
};

CompoundFileWriter::CompoundFileWriter() : d(std::make_unique<Impl>()) {}

CompoundFileWriter::~CompoundFileWriter()
{
    try {
        Close();
    } catch (...) {
    }
}

void CompoundFileWriter::Create(const QString &path)
{
    const GsfLibrary &gsf = Gsf();
    if (IsOpen())
        Close();
    GError *err = nullptr;
    const QByteArray local = QFile::encodeName(path);
    d->sink = gsf.output_stdio_new(local.constData(), &err);
    if (!d->sink)
        RaiseGError(err, QStringLiteral("Cannot create \"%1\"").arg(path));
    d->outfile = gsf.outfile_msole_new(d->sink);
    if (!d->outfile) {
        gsf.output_close(d->sink);
        Unref(d->sink);
        d->sink = nullptr;
        throw EFileError(QStringLiteral("Cannot create \"%1\"").arg(path));
    }
}

bool CompoundFileWriter::IsOpen() const { return d->outfile != nullptr; }

void CompoundFileWriter::AddStream(const QString &name, const QByteArray &data)
{
    if (!d->outfile)
        throw EFileError(QStringLiteral("No structured-storage file is open"));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    GsfOutfile *parent = d->Storage(slash < 0 ? QString() : name.left(slash));
    const QByteArray utf8 = name.mid(slash + 1).toUtf8();
    GsfOutput *child = Gsf().outfile_new_child(parent, utf8.constData(), FALSE);
    if (!child)
        throw EFileError(QStringLiteral("The stream \"%1\" cannot be created").arg(name));
    const bool written = Gsf().output_write(child, size_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
    const bool closed = Gsf().output_close(child);
    Unref(child);
    if (!written || !closed)
        throw EFileError(QStringLiteral("The stream \"%1\" cannot be written").arg(name));
}

void CompoundFileWriter::Close()
{
    if (!d->outfile)
        return;
    bool ok = d->CloseStorages();
    ok = Gsf().output_close(AsOutput(d->outfile)) && ok;
    Unref(d->outfile);
    d->outfile = nullptr;
    // Closing the structured file closes its sink as well.
    if (!Gsf().output_is_closed(d->sink))
        ok = Gsf().output_close(d->sink) && ok;
    Unref(d->sink);
    d->sink = nullptr;
    if (!ok)
        throw EFileError(QStringLiteral("The structured-storage file cannot be written"));
}
