/*
 * Holds the helpers that the record routines share: a one-entry cache between names and indexes,
 * conversion of separated lists between the two, a duplicate-name query and error reporting. The
 * cache reads through the data module's table and checks the table's stamp before it trusts its
 * entry. The list converters take the look-up as a function, so they do not depend on a particular
 * table.
 */
#include "records/RecordsCommon.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"

#include "platform/Text.h"
#include "shared/GeneralRoutines.h"

namespace records {

// Made before the program's other objects, which may be built from it.
const QString CRLF2 __attribute__((init_priority(101))) = QStringLiteral("\r\n\r\n");

// The member pointers choose the table, its two locate methods and its stamp, so the same class
// serves different tables without a copy of the code.
NameIndexCache::NameIndexCache(Table *DataModule::*TableOf, bool (DataModule::*LocateByIndex)(qint64),
                                 bool (DataModule::*LocateByName)(const QString &),
                                 quint64 (DataModule::*StampOf)() const)
    : m_table(TableOf), m_byIndex(LocateByIndex), m_byName(LocateByName), m_stampOf(StampOf)
{
}

void NameIndexCache::checkStamp()
{
    const quint64 stamp = theDataModule ? (theDataModule->*m_stampOf)() : 0;
    // The module is held in a QPointer, which turns null when the module is destroyed, so a new
    // module at the same address is not taken for the old one.
    if (m_module.data() != theDataModule || m_stamp != stamp) {
        Reset();
        m_module = theDataModule;
        m_stamp = stamp;
    }
}

void NameIndexCache::Reset()
{
    m_index = -1;
    m_name.clear();
}

QString NameIndexCache::Name(int Index)
{
    if (Index <= 0)
        return QString();
    checkStamp();
    // A failed look-up leaves an empty name behind, which never counts as a hit, so the record is
    // tried again next time.
    if (Index == m_index && !m_name.isEmpty())
        return m_name;
    QString name;
    try {
        DataModule &dm = DM();
        Table *t = dm.*m_table;
        if (t && t->Active() && (dm.*m_byIndex)(Index))
            name = t->FieldByName(FieldNames::Name).AsString();
    } catch (const std::exception &) {
        name.clear();
    }
    m_index = Index;
    m_name = name;
    return name;
}

int NameIndexCache::Index(const QString &Name)
{
    if (Name.isEmpty())
        return -1;
    checkStamp();
    // An unknown name is stored with index -1 and therefore read again on the next call.
    if (Name == m_name && m_index >= 0)
        return m_index;
    int index = -1;
    try {
        DataModule &dm = DM();
        Table *t = dm.*m_table;
        if (t && t->Active() && (dm.*m_byName)(Name))
            index = t->FieldByName(FieldNames::Index).AsInteger();
    } catch (const std::exception &) {
        index = -1;
    }
    m_index = index;
    m_name = Name;
    return index;
}

QStringList SeparatedParts(const QString &Text, const QString &Separator)
{
    QStringList parts;
    if (Separator.isEmpty()) {
        parts << Text;
        return parts;
    }
    // The added separator closes the last part, so the loop needs no special case for it. An empty
    // Text gives one empty part, and "a," gives "a" and "".
    QString text = Text + Separator;
    int at;
    while ((at = text.indexOf(Separator)) >= 0) {
        parts << text.left(at);
        text.remove(0, at + Separator.size());
    }
    return parts;
}

void NamesToIndexes(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                    QString &Out, QStringList *List, const std::function<int(const QString &)> &IndexOf)
{
    // Out is emptied before Text is read, so the two must not be the same string.
    Out.clear();
    if (List)
        List->clear();
    int added = 0;
    for (const QString &part : SeparatedParts(Text, SourceSeparator)) {
        const int index = IndexOf(part);
        // Only negative results are dropped; an index of 0 is kept.
        if (index < 0)
            continue;
        if (List)
            List->append(IntToStr(index));
        Out += (added++ > 0 ? TargetSeparator : QString()) + IntToStr(index);
    }
}

void IndexesToNames(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                    QString &Out, QStringList *List, const std::function<QString(int)> &NameOf)
{
    Out.clear();
    if (List)
        List->clear();
    int added = 0;
    for (const QString &part : SeparatedParts(Text, SourceSeparator)) {
        // With "3,x,7" the look-up is asked for 3, -1 and 7, and a name that comes back empty
        // leaves no stray separator in Out.
        const QString name = NameOf(StrToIntDef(Trim(part), -1));
        if (name.isEmpty())
            continue;
        if (List)
            List->append(name);
        Out += (added++ > 0 ? TargetSeparator : QString()) + name;
    }
}

bool IsIndexInStoredList(int Index, const QString &List)
{
    // The slashes on both sides keep 1 from matching inside "/12/".
    return List.isEmpty() || List.contains(QLatin1Char('/') + IntToStr(Index) + QLatin1Char('/'));
}

} // namespace records

bool records::OtherRecordNamed(const QString &TableName, const QString &Name, qint64 OwnIndex)
{
    try {
        const SqlResult r = DM().DBVdr().Select(QStringLiteral("SELECT \"Index\", Name FROM %1 WHERE Name=?")
                                                    .arg(Database::QuoteName(TableName)),
                                                {Name});
        // Several rows may carry the name, so the search goes on past the record's own row.
        for (int i = 0; i < r.rowCount(); ++i)
            if (r.value(i, 0).toLongLong() != OwnIndex)
                return true;
    } catch (const std::exception &e) {
        Log(Routine("OtherRecordNamed"), QStringLiteral("Error: ") + ErrorText(e));
    }
    return false;
}

void records::ReportRecordError(const Routine &Where, const std::exception &e, bool Interactive, const QString &Intro)
{
    const QString text = ErrorText(e);
    Log(Where, QStringLiteral("Error: ") + text);
    if (Interactive)
        MessageDlg(Intro + text, MsgKind::Error, mbOK);
}
