#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// Structured-storage (compound document) files as the workbook code needs
// them: list the top-level streams of a file and read one whole; create a
// file holding named streams. Failures raise EFileError with the library's text.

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
    // The whole stream. A stream claiming to be larger than the file itself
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
    // Adds a top-level stream with the given content.
    void AddStream(const QString &name, const QByteArray &data);
    // Finishes the file; the file is complete only after this.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
