#pragma once
#include "platform/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// "Corrupt CSV File": the file ended inside a record.
class ECsvError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// Reads a comma- or tab-separated text file one record at a time; each record
// comes back as the list of its field texts. One delimiter character, the
// double quote as the only quoting character, doubled quotes inside quoted
// fields and quoted fields that run over several lines (their line breaks
// come back as CR LF). Fields are neither trimmed nor converted.
//
// The file is read as UTF-8 (a BOM is skipped), or as Windows-1252 when it is
// not valid UTF-8. Lines end at CR LF or LF. Blank lines between records are
// skipped, and so are blank lines at the end of the file; the file ending
// inside a record raises ECsvError "Corrupt CSV File".
class CsvParser {
public:
    CsvParser();
    ~CsvParser();
    CsvParser(const CsvParser &) = delete;
    CsvParser &operator=(const CsvParser &) = delete;

    // Opens FileName for reading; raises EFileError when it cannot be read.
    void Open(const QString &FileName);
    // Reads Content as the whole text of a file already read.
    void OpenBytes(const QByteArray &Content);
    void Close();
    bool IsOpen() const { return m_open; }

    // Comma (the default) or tab, or any other single character.
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar Delimiter) { m_delimiter = Delimiter; }

    // A broken line (one whose quote is never closed, so that the record it
    // starts runs to the end of the file) raises ECsvError in Next; with
    // Skip the line is left out instead, and the records after it are read
    // as if it were not there.
    void SetSkipBrokenLines(bool Skip) { m_skipBroken = Skip; }
    // The numbers (from 1) of the lines left out, in file order.
    const QList<int> &SkippedLines() const { return m_skipped; }

    // Empties Fields; false at the end of the file, else reads one record
    // into Fields. Raises ECsvError when the file ends inside the record
    // (Fields then stays empty) and EFileError when no file is open.
    bool Next();
    // The fields of the last record read, in file order.
    const QStringList &Fields() const { return m_fields; }
    // The number (from 1) of the line the last record read begins on.
    int RecordLine() const { return m_recordLine; }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    QString ReadLine();
    enum class Read { Record, End, Broken };
    // Reads one record into m_fields; Broken: the file ended inside it,
    // which began on line BrokenLine at BrokenPos.
    Read ReadRecord(int &BrokenLine, qsizetype &BrokenPos);

    QString m_text;   // the whole file, decoded
    qsizetype m_pos = 0;   // start of the next line in m_text
    int m_line = 0;        // the number of the line read last
    int m_recordLine = 0;  // the first line of the record read last
    bool m_open = false;
    bool m_skipBroken = false;
    QList<int> m_skipped;
    QChar m_delimiter = QLatin1Char(',');
    QStringList m_fields;
};

// Opens FileName and reads its first record, delimited by Delimiter, into
// HeaderRow and, when FirstRow is given and a first record was found, the
// second record into FirstRow (DetectCsvFileDelimiter tells a file's
// delimiter). Errors are swallowed: what was read completely before them is
// kept. True when a first record was found.
bool ReadCsvHeader(const QString &FileName, QStringList &HeaderRow, QStringList *FirstRow, QChar Delimiter);

// The delimiter of a text file, told from its first records (at most
// CsvDetectionRecords, read from Text, the file's beginning): of the comma,
// the semicolon and the tab, the one that splits every record into the same
// number of fields (delimiters inside quotes do not count); where several
// do, the one that makes the most fields, and at a draw the tab, then the
// semicolon. When none does, the one the first record holds most; Fallback
// when it holds none of them.
constexpr int CsvDetectionRecords = 10;
QChar DetectCsvDelimiter(const QString &Text, QChar Fallback);
// The same for a file: its beginning is read (errors give Fallback).
QChar DetectCsvFileDelimiter(const QString &FileName, QChar Fallback);
