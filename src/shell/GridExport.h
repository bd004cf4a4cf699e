#pragma once
// Saving the rows of a grid to a file: comma-separated text, an Excel
// workbook or an HTML table, with the cells as the grid shows them.

#include <QString>
#include <QStringList>
#include <QVector>

class QAbstractItemModel;

// One comma-separated line in which every cell is enclosed in double quotes
// and a quote inside a cell is doubled, so that a reader gets the cell back.
QString QuotedCsvRow(const QStringList &Cells);

// Writes the header captions of Columns and the display text of every row of
// Model into FileName: ".xls" as a workbook, ".htm"/".html" as an HTML
// table, anything else as comma-separated text. The file takes its name only
// when complete. Cancelling in the progress display stops the rows (the rows
// so far are written). False when the file could not be written.
bool WriteGridToFile(const QAbstractItemModel &Model, const QVector<int> &Columns, const QString &FileName);
