#pragma once
#include "platform/TableSchema.h"
#include <QString>
#include <QVariant>

// Turns a filter text into an SQL condition with
// bound values. Understood:
//   comparisons  =  <>  !=  <  >  <=  >=      between fields, literals and UPPER(...)/LOWER(...)
//   AND, OR, NOT and parentheses
//   field names bare, in double quotes or in [brackets] (checked against the TableDef)
//   'strings' with '' for a quote; integers and decimals (with a leading minus);
//   TRUE, FALSE, NULL; dates and date-times in strings compared with a date
//   field: 'yyyy-mm-dd', 'yyyy-mm-dd hh:nn[:ss]' and the same with " am"/" pm"
//   Field IS [NOT] NULL, Field [NOT] LIKE 'pattern' (% and _),
//   Field [NOT] IN (literal, ...), a Boolean field alone (= TRUE)
//   TEXTSEARCH("words" IN Field) or TEXTSEARCH('words' IN Field): all words
//   must occur in the field under the table's full-text word rules (a
//   trailing * matches as a prefix)
// NULL compares as the empty value of its field (0, '', FALSE), as the
// cursors read it: Status=0 matches a NULL Status, Status<>0 does not.
// NOT, parentheses and UPPER/LOWER nest only so deep (about twenty levels
// of NOT with parentheses); deeper is refused like any other text it does
// not understand. Runs of AND and OR may be as long as wanted.
// Anything else raises EDatabaseError naming the text (DbErrorFilter, or
// DbErrorField for an unknown field); no part of the text reaches SQL except
// field names taken from the TableDef.
class FilterParser {
public:
    struct Options {
        bool caseInsensitive = true;   // text comparisons without case (ASCII)
        bool useFts5 = true;           // TEXTSEARCH through the table's FTS5 index when it has one
        // The same words searched in several fields (TEXTSEARCHes joined by
        // OR) ask the index for records with the words in any of the fields
        // and keep those where one field holds them all: each word's entries
        // read once instead of once a field. The MATCH bound is then wider
        // than the search, so a caller that puts it to the index alone
        // (rather than the statements given here) leaves this off.
        bool oneMatchForFields = false;
    };

    struct Result {
        QString sql;             // the condition; "" for an empty filter text
        QVariantList params;     // values for its "?" placeholders, in order
        // When the whole filter is one TEXTSEARCH through the FTS5 index: a
        // statement (with the same params) that counts its records from the
        // index alone, without reading a record; "" otherwise.
        QString countSql;
        // When the whole filter is one TEXTSEARCH through the FTS5 index: the
        // same condition (same params) written so that SQLite tests each
        // record for membership while it walks the index of the order it
        // reads in, and stops when it has enough, instead of looking up every
        // match and sorting them all; "" otherwise. Worth it only when the
        // order has an index.
        QString scanSql;
        // When the whole filter is one TEXTSEARCH through the FTS5 index: a
        // statement (same params) that lists the keys of its records from the
        // index alone, to which " ORDER BY rowid [DESC] LIMIT ?" may be
        // appended: the index then stops at the keys asked for. Its keys may
        // include one whose record is gone (the index is not a constraint);
        // "" otherwise.
        QString keysSql;
    };

    static Result Parse(const TableDef &def, const QString &filterText, const Options &options);
    static Result Parse(const TableDef &def, const QString &filterText) { return Parse(def, filterText, Options()); }
};
