#pragma once
// Small helpers shared by the contact, profile, product and statistics
// routines: the data module, error texts and the debug log.

#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

namespace records {

// The program's data module; raises when there is none.
inline DataModule &DM()
{
    if (!theDataModule)
        throw EDatabaseError(QStringLiteral("The database is not available"), DbErrorNotOpen);
    return *theDataModule;
}


extern const QString CRLF2;

// The last look-up of a named record table (profiles, products): one Index
// and its name, so that a list of names or indexes reads each record once.
// It holds while the data module and its stamp of the table (moved by every
// open, save and delete of a record) stay the same.
class NameIndexCache {
public:
    NameIndexCache(Table *DataModule::*TableOf, bool (DataModule::*LocateByIndex)(qint64),
                    bool (DataModule::*LocateByName)(const QString &), quint64 (DataModule::*StampOf)() const);
    void Reset();
    // The record's name; empty for Index <= 0, an unknown Index, a closed
    // table or any failure. Moves the table's cursor when it reads.
    QString Name(int Index);
    // The record's Index; -1 for an empty or unknown name, a closed table or
    // any failure. Moves the table's cursor when it reads.
    int Index(const QString &Name);

private:
    // Forgets the look-up when the data module or its stamp changed.
    void checkStamp();

    Table *DataModule::*m_table;
    bool (DataModule::*m_byIndex)(qint64);
    bool (DataModule::*m_byName)(const QString &);
    quint64 (DataModule::*m_stampOf)() const;
    QPointer<DataModule> m_module;
    quint64 m_stamp = 0;
    int m_index = -1;
    QString m_name;
};

// The parts of Text at Separator, Text read as ending with one ("a,,b" gives
// "a", "", "b"); an empty separator gives Text as its only part.
QStringList SeparatedParts(const QString &Text, const QString &Separator);
// Each part of Text looked up with IndexOf; unknown ones (below 0) skipped.
// Out gets the indexes joined by TargetSeparator, List (when given) one per
// entry.
void NamesToIndexes(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                    QString &Out, QStringList *List, const std::function<int(const QString &)> &IndexOf);
// Each part of Text read as a number (-1 when none) and looked up with
// NameOf; empty names skipped. Out gets the names joined by TargetSeparator.
void IndexesToNames(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                    QString &Out, QStringList *List, const std::function<QString(int)> &NameOf);
// True when a record of the table other than the one with OwnIndex (-1:
// none) carries exactly that Name. The name is a bound value; a query that
// fails counts as no such record.
bool OtherRecordNamed(const QString &TableName, const QString &Name, qint64 OwnIndex);
// True for an empty stored list or one that holds "/" + Index + "/".
bool IsIndexInStoredList(int Index, const QString &List);
// A record routine failed: "Error: " and the error's text go to the debug log
// under Where, and when Interactive the user is shown Intro followed by the
// error's text.
void ReportRecordError(const Routine &Where, const std::exception &e, bool Interactive, const QString &Intro);

} // namespace records
