#pragma once
#include "exchange/XLSReader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

// What xlrd reads from a workbook: {"biff", "datemode", "sheets": [{"name",
// "cells": [[row, col, ctype, value, format]]}]}. Fails the test (never skips)
// when python3 with xlrd is missing or the file does not open.
QJsonObject ReadWithXlrd(const QString &path, QString *error = nullptr);

// Workbooks written by other programs: the .xls examples of a Debian package,
// fetched once per build folder by fetch_sample_workbooks.sh. Fails the test
// (never skips) when they cannot be had.
QStringList SampleWorkbooks();

// Runs LibreOffice headless ("soffice" + Arguments) with a profile of its own
// in ProfileDir, so that tests running at once do not share one. Fails the
// test (never skips) when soffice is missing, fails or hangs.
bool RunSoffice(const QString &ProfileDir, const QStringList &Arguments);

// A comma-separated file as rows of fields (double quotes, doubled quotes
// and line breaks inside quotes as LibreOffice writes them).
QList<QStringList> ReadCsvFile(const QString &path);

// One cell as our reader reports it.
struct ReadCell {
    int sheet = 0;
    int row = 0;
    int col = 0;
    QString kind;    // "number", "date", "string", "bool", "blank", "rich", "formula"
    QVariant value;
    int format = -1;
    bool isFormula = false;
};

// Reads every worksheet of a file with our reader, collecting cells and
// message boxes; errors while opening are returned in *openError.
struct ReadResult {
    QList<ReadCell> cells;
    QStringList sheetNames;    // as reported by OnSheet
    QStringList messages;      // message boxes shown
    QString openError;
    bool date1904 = false;
};
ReadResult ReadAll(const QString &path, XLSErrorLevel level = xelIgnore, bool allSheets = true);

// Compares every cell xlrd read from the file (Book, from ReadWithXlrd) with
// what our reader reports at the same place: kind and value. Returns the
// number of cells compared.
int ExpectReadAsXlrdReadsIt(const QString &path, const QJsonObject &Book);

// Builds raw BIFF8 streams for fixtures the writer cannot make.
class BiffBuilder {
public:
    void Rec(quint16 id, const QByteArray &data);
    qsizetype Pos() const { return m_data.size(); }
    QByteArray &Data() { return m_data; }

private:
    QByteArray m_data;
};

// A BIFF8 workbook stream: globals (BOF, the given records, BOUNDSHEETs, EOF)
// and one worksheet per entry (BOF, its records, EOF), offsets filled in.
struct SheetSpec {
    QString name;
    QList<QPair<quint16, QByteArray>> records;
};
QByteArray Biff8Stream(const QList<QPair<quint16, QByteArray>> &globals, const QList<SheetSpec> &sheets);
// Writes streams into a new structured-storage file.
void WriteStorage(const QString &path, const QList<QPair<QString, QByteArray>> &streams);

// Record payload helpers.
QByteArray Le16(std::initializer_list<unsigned> values);
QByteArray NumberRec(int row, int col, int xf, double value);
QByteArray XfRec(int format);
QByteArray FormatRec(int index, const QString &text);
