#pragma once
// The respond window's search of the History: the messages of the reply's
// contact, of a contact typed by name or address, of the reply's response, or
// of a text search. It runs on its own query, so the History table that the
// main window shows keeps its filter: the newest matches (the last filed)
// come first, at most a screenful, and their number is counted only when
// asked. A text search asks the full-text index for the newest matches
// itself, so that it takes no longer with many matches than with few.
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

struct HistorySearch {
    // The condition in the filter dialect of the History table.
    QString Filter;
    // A text search: its words as the filter has them ("big* red*"); empty otherwise.
    QString Words;
};

// The search of a filter type: 5 the contact ContactIndex; 1 the contact of
// the search text (by address when it holds "@", else by name; a text search
// when none is found); 3 the response ResponseIndex; 4 (and any other) a text
// search whose words must all occur in the body, the subject, the sender
// address or the recipients.
HistorySearch MakeHistorySearch(int type, const QString &searchText, int contactIndex, int responseIndex);

// At most Limit records that meet the search, the newest (highest Index)
// first; raises EDatabaseError when the query fails.
QVector<HistorySearchRow> FindNewestHistory(Database &db, const HistorySearch &search, int limit);
// The number of records that meet the search.
qint64 CountHistory(Database &db, const HistorySearch &search);
