#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// Structured-storage (compound document) files as the workbook and message
// file code needs them: list the elements of the root or of a storage inside
// it and read one stream whole; create a file holding named streams, in
// storages where a name holds "/". A path names an element from the root,
// its parts joined by "/" ("__attach_version1.0_#00000000/__substg1.0_37010102").
// Failures raise EFileError with the library's text.

// True when the file begins with the compound-document signature.
bool IsCompoundFile(const QString &path);

class CompoundFileReader {
public:
    CompoundFileReader();
    ~CompoundFileReader();
    CompoundFileReader(const CompoundFileReader &) = delete;
    CompoundFileReader &operator=(const CompoundFileReader &) = delete;

    void Open(const QString &path);
    void Close();
    QStringList TopLevelNames() const;
    // The elements of the storage at Path (the root when empty); empty when
    // there is no such storage.
    QStringList ChildNames(const QString &Path) const;
    // True when Path names a storage (not a stream).
    bool IsStorage(const QString &Path) const;
    // The whole stream at Path. A stream claiming to be larger than the file itself
    // is refused, so a damaged directory cannot make us allocate gigabytes.
    QByteArray ReadStream(const QString &name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class CompoundFileWriter {
public:
    CompoundFileWriter();
    ~CompoundFileWriter();
    CompoundFileWriter(const CompoundFileWriter &) = delete;
    CompoundFileWriter &operator=(const CompoundFileWriter &) = delete;

    // Creates (or replaces) the file.
    void Create(const QString &path);
    bool IsOpen() const;
    // Adds a stream with the given content; a Path with "/" puts it in
    // storages of those names, made when missing.
    void AddStream(const QString &name, const QByteArray &data);
    // Finishes the file; the file is complete only after this.
    void Close();
    // Ends without writing: the file named keeps what it held before Create.
    // A writer destroyed before Close abandons its file so.
    void Abandon();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
