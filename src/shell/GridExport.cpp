/*
 * Exports a grid in two phases: the display texts are first collected in memory under a progress
 * display, then written in the format that the file name's suffix selects. Because the formats
 * share the collected rows, cancelling works the same for all of them and an exported file still
 * gets its header line.
 */
#include "shell/GridExport.h"
#include "exchange/XLSWriter.h"
#include "platform/AppServices.h"
#include "platform/Text.h"
#include <QAbstractItemModel>
#include <QFileInfo>
#include "platform/ProgramServices.h"

QString QuotedCsvRow(const QStringList &Cells)
{
    QStringList quoted;
    quoted.reserve(Cells.size());
    // The loop takes each cell by value because replace changes the string in place. A cell 5"
    // disk comes out as "5"" disk", and an empty cell as a bare pair of quotes.
    for (QString cell : Cells)
        quoted << QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return quoted.join(QLatin1Char(','));
}

bool WriteGridToFile(const QAbstractItemModel &Model, const QVector<int> &Columns, const QString &FileName)
{
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    QStringList header;
    for (int c : Columns)
        header << Model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    AppServices &app = *Services().appServices;
    // Resets the shared cancel state before the loop tests it, so that an earlier cancel does not
    // end this export.
    app.SetProcessingCancelled(AppServices::Running);
    const int rows = Model.rowCount();
    QVector<QStringList> cells;
    if (rows > 0)
        app.ShowProgress(QStringLiteral("Exporting to File"), rows, true);
    for (int r = 0; r < rows; ++r) {
        app.UpdateProgress(r + 1, QStringLiteral("Exporting record to file: "));
        // Tested after the progress update and before the row is read, so the rows collected are
        // always whole ones.
        if (app.ProcessingCancelled() == AppServices::Cancelled)
            break;
        QStringList row;
        for (int c : Columns)
            row << Model.index(r, c).data(Qt::DisplayRole).toString();
        cells << row;
    }
    if (rows > 0)
        app.HideProgress();

    if (suffix == QLatin1String("xls")) {
        XLSWriter xls;
        xls.FileName = FileName;
        xls.OpenFile();
        for (int c = 0; c < header.size(); ++c)
            xls.WriteString(c, 0, -1, header[c]);
        // Row 0 holds the captions, so the record at index r goes to sheet row r + 1.
        for (int r = 0; r < cells.size(); ++r)
            for (int c = 0; c < cells[r].size(); ++c)
                xls.WriteString(c, r + 1, -1, cells[r][c]);
        xls.CloseFile();
        return QFileInfo::exists(FileName);
    }
    QString text;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
        // Captions and cells are escaped so that a text such as a<b shows as typed instead of
        // being read as a tag.
        auto escape = [](const QString &s) { return s.toHtmlEscaped(); };
        text = QStringLiteral("<html><body><table border=\"1\">\r\n<tr>");
        for (const QString &h : header)
            text += QStringLiteral("<th>") + escape(h) + QStringLiteral("</th>");
        text += QStringLiteral("</tr>\r\n");
        for (const QStringList &row : cells) {
            text += QStringLiteral("<tr>");
            for (const QString &cell : row)
                text += QStringLiteral("<td>") + escape(cell) + QStringLiteral("</td>");
            text += QStringLiteral("</tr>\r\n");
        }
        text += QStringLiteral("</table></body></html>\r\n");
    } else {
        text = QuotedCsvRow(header) + QStringLiteral("\r\n");
        for (const QStringList &row : cells)
            text += QuotedCsvRow(row) + QStringLiteral("\r\n");
    }
    return WriteTextFile(FileName, text);
}
