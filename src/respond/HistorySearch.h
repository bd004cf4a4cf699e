#pragma once
// The respond window's search of the History: the messages of the reply's
// contact, of a contact typed by name or address, of the reply's response, or
// of a text search. It runs on its own query, so the History table that the
// main window shows keeps its filter: the newest matches come first, at most
// a screenful, and their number is counted only when asked.
#include <QString>
#include <QVector>

class Database;

struct HistorySearchRow {
    qint64 Index = 0;
    int HistoryCode = 0;
    double Date = 0;
    QString SenderFullName;
    QString SenderEmail;
    QString ToRecipients;
    QString Subject;
    qint64 MessageSize = 0;
};

// The condition of a search in the filter dialect of the History table:
// type 5 the contact ContactIndex; type 1 the contact of the search text (by
// address when it holds "@", else by name; a text search when none is
// found); type 3 the response ResponseIndex; type 4 (and any other) a text
// search whose words must all occur in the body, subject, sender address or
// recipients.
QString HistorySearchFilter(int type, const QString &searchText, int contactIndex, int responseIndex);

// At most Limit records that meet the filter, newest first (by date, then by
// Index); raises EDatabaseError for a filter the parser refuses.
QVector<HistorySearchRow> FindNewestHistory(Database &db, const QString &filter, int limit);
// The number of records that meet the filter.
qint64 CountHistory(Database &db, const QString &filter);
