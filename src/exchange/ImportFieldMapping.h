#pragma once
// Which column of an import file fills which field of the destination table:
// one row per column of the file's first record, with that record's text,
// an example from the second record (when the first is a row of headings)
// and the destination code. The mapping is guessed from the headings, may be
// changed row by row, is checked before the import (contacts need their
// e-mail column; two columns for one field are offered to be dropped) and is
// kept per kind and number of columns in the settings folder
// ("Mapping_<kind>_<columns>.ddt"), so that a file of the same layout is
// mapped the same way next time.
//
// Destination codes are decimal texts: a field's position in the kind's
// table, IgnoreFieldCode, CustomFieldMapIndex (contacts: a custom field named
// after the column's heading) or empty (no choice yet).

#include "exchange/RecordImportExport.h"

#include <QString>
#include <QStringList>
#include <QVector>

// "Ignore this Field".
constexpr int IgnoreFieldCode = -999;

class ImportFieldMapping {
public:
    // The kind and the file's first two records; Build reads them.
    int Kind = ikResponses;
    QStringList HeaderRow;
    QStringList FirstRow;

    // One entry per field row.
    int RowCount() const { return int(m_fields.size()); }
    QString FieldText(int Row) const { return m_fields.value(Row); }
    QString Example(int Row) const { return m_examples.value(Row); }
    QString Destination(int Row) const { return m_codes.value(Row); }
    bool HasHeaderRow() const { return m_header; }

    // The codes the kind may be mapped to (ImportFieldIndexes; contacts end
    // with the custom field).
    QVector<int> DestinationCodes() const { return ImportFieldIndexes(Kind); }
    // What a destination code shows: the field's caption, "Ignore this Field",
    // "Add as Custom Field", nothing for no choice, "???" for an unknown code.
    static QString CodeCaption(int Kind, const QString &Code);
    // The choices of the destination menu: every field of the kind, for
    // contacts "Add as Custom Field", then "Ignore this Field".
    QVector<int> MenuCodes() const;

    // Back to one empty row (before a file is loaded).
    void Reset();
    // Builds the rows for HeaderRow and FirstRow: with LoadSaved the mapping
    // kept for this kind and number of columns is taken when it fits; with
    // GuessHeader the header option is guessed from the first record; with
    // GuessFields the destinations are guessed (otherwise they are kept).
    void Build(bool LoadSaved, bool GuessHeader, bool GuessFields);
    // The user's header option: the rows are rebuilt keeping their codes;
    // without headings no column can be a custom field.
    void SetHasHeaderRow(bool Header);
    // The user's choice for a row; a custom field without headings is
    // refused with a message (false).
    bool ChooseDestination(int Row, int Code);
    // Swaps the code of Row with the row Delta (-1 or 1) away; false at the ends.
    bool MoveDestination(int Row, int Delta);

    // The row holding Code, or -1.
    int IsMapped(int Code) const;
    bool KeywordsMapped() const;
    bool FolderMapped() const;
    bool ProductsMapped() const;
    bool ProfilesMapped() const;

    // Leaving the page forward: contacts need their e-mail column, duplicate
    // destinations are dropped when the user agrees; the mapping is then
    // saved. False keeps the user on the page.
    bool CheckPage();
    // The destination codes in column order, as the row routines take them.
    QStringList MappingList() const { return m_codes; }

    // Whether the first record is a row of headings (a heading ending in
    // Name or Body; for contacts Mail, for messages From, unless the record
    // holds an address).
    static bool GuessHeaderRow(int Kind, const QStringList &Record);
    // The kept mapping of a kind and number of columns.
    static QString SavedMappingFile(int Kind, int Columns);
    // The code of the kind's field of that name; -1 when there is none.
    static int FieldCode(int Kind, const QString &FieldName);

private:
    void GuessDestinations();
    bool LoadSaved();
    void SaveMapping() const;

    QStringList m_fields{QString()};
    QStringList m_examples;
    QStringList m_codes{QString()};
    bool m_header = false;
};
