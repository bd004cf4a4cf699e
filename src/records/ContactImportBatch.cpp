/*
 * Keeps the stored addresses of the contacts in memory during a bulk import, so that an imported
 * row is matched without moving a table cursor and then written as an insert or an update.
 * Subscribe completes the details and looks up the primary address; a hit goes to update, a miss
 * to insert. Both fill a row, write it, and only then bring the address index up to date, so a
 * later row finds what an earlier one stored. The key touched last is remembered along the way,
 * and Finish, called after the rows, moves the real cursor there.
 */
#include "records/ContactImportBatch.h"
#include "data/FieldNames.h"
#include "fields/CustomFields.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/SqlStatement.h"
#include "platform/Table.h"
#include "platform/TableRowWriter.h"
#include "platform/Text.h"
#include "records/Contacts.h"
#include "records/RecordsCommon.h"

using namespace records;

namespace {
namespace FN = FieldNames::Contacts;
const Routine kRoutine("ContactImportBatch");
const QString AddressFields[5] = {FN::Email, FN::Email2, FN::Email3, FN::Email4, FN::Email5};

// The key of an address as the cursor's look-ups compare it (ASCII case folded).
QString AddressKey(const QString &Address) { return UpperCase(Address); }
} // namespace

// Field positions are resolved by name once per batch; the rows then use plain integers. Slot i of
// email belongs to entry i of AddressFields, an order that Contact::emails shares.
struct ContactImportBatch::Columns {
    explicit Columns(const TableRowWriter &w)
    {
        for (int i = 0; i < 5; ++i)
            email[i] = w.FieldIndex(AddressFields[i]);
        // This order must match the parts array in SetDetails, because the two are paired by
        // position: entry 2 is Company in both. Changing one list alone would put values into the
        // wrong columns.
        const QString *detailNames[] = {&FN::FirstName, &FN::LastName, &FN::Company, &FN::Address,
                                        &FN::Country,   &FN::Phone,    &FN::Mobile,  &FN::Fax};
        for (int i = 0; i < 8; ++i)
            details[i] = w.FieldIndex(*detailNames[i]);
        fullName = w.FieldIndex(FN::FullName);
        customFields = w.FieldIndex(FN::CustomFields);
        comments = w.FieldIndex(FN::Comments);
        recordDate = w.FieldIndex(FN::RecordDate);
        lastBounce = w.FieldIndex(FN::LastBounce);
        adminSentDate = w.FieldIndex(FN::AdminSentDate);
        userSentDate = w.FieldIndex(FN::UserSentDate);
        adminSentCount = w.FieldIndex(FN::AdminSentCount);
        userSentCount = w.FieldIndex(FN::UserSentCount);
        // Copies three members, so it has to come after their assignments above. The record date
        // is left out because a new contact gets the current time there instead of zero.
        zeroDates = {lastBounce, adminSentDate, userSentDate};
        for (const QString &f : {FN::BounceCount, FN::AdminSentCount, FN::UserSentCount, FN::Status, FN::SearchHit})
            zeroCounts << w.FieldIndex(f);
    }
    // The dates and counts the row gives.
    void SetStatistics(TableRowWriter::Row &row, const ContactStatistics &s) const
    {
        // Each pair holds a pointer to an optional: one dereference asks whether the import gave
        // the value, two read it. A given zero is therefore written like any other value, while an
        // absent one leaves the row untouched.
        const std::pair<int, const std::optional<SerialDateTime> *> dates[] = {
            {recordDate, &s.RecordDate}, {lastBounce, &s.LastBounce}, {adminSentDate, &s.AdminSentDate},
            {userSentDate, &s.UserSentDate}};
        for (const auto &[column, value] : dates)
            if (*value)
                row.Set(column, **value);
        const std::pair<int, const std::optional<int> *> counts[] = {{adminSentCount, &s.AdminSentCount},
                                                                     {userSentCount, &s.UserSentCount}};
        for (const auto &[column, value] : counts)
            if (*value)
                row.Set(column, qint64(**value));
    }
    // The name and the details that are not empty, as UpdateContactDetails writes them.
    void SetDetails(TableRowWriter::Row &row, const QString &FullName, const PostalAddress &d) const
    {
        if (!FullName.isEmpty())
            row.Set(fullName, FullName);
        const QString *parts[] = {&d.FirstName, &d.LastName, &d.Company, &d.Address,
                                  &d.Country,   &d.Phone,    &d.Mobile,  &d.Fax};
        for (int i = 0; i < 8; ++i)
            if (!parts[i]->isEmpty())
                row.Set(details[i], *parts[i]);
    }

    int email[5];
    int details[8];
    int fullName, customFields, comments, recordDate;
    int lastBounce, adminSentDate, userSentDate, adminSentCount, userSentCount;
    QVector<int> zeroDates, zeroCounts;
};

bool ContactImportBatch::Ready()
{
    if (!theDataModule || !theDataModule->tblContacts)
        return false;
    const Table &t = *theDataModule->tblContacts;
    return t.Active() && !t.Filtered();
}

// Dereferences the contacts table at once, so Ready must have returned true before a batch is
// made. The writer takes its table name from m_table, which relies on m_table being declared
// before m_writer in the class.
ContactImportBatch::ContactImportBatch()
    : m_table(*DM().tblContacts),
      m_writer(std::make_unique<TableRowWriter>(DM().DBVdr(), m_table.TableName()))
{
    m_columns = std::make_unique<Columns>(*m_writer);
    // The key comes first and the five address fields follow in slot order; the loop below counts
    // on this when it reads slot i from column i + 1.
    QString columns = Database::QuoteName(FN::Index);
    for (const QString &f : AddressFields)
        columns += QStringLiteral(", ") + Database::QuoteName(f);
    SqlStatement st(DM().DBVdr(),
                    QStringLiteral("SELECT %1 FROM %2").arg(columns, Database::QuoteName(m_table.TableName())),
                    QStringLiteral("Cannot read the contacts' addresses"));
    while (st.Step()) {
        const qint64 key = st.ColumnInt64(0);
        // Indexing creates the entry. Its customRead stays false, so the custom field text is
        // fetched only if a later row has custom fields to merge into this contact.
        Contact &c = m_contacts[key];
        for (int i = 0; i < 5; ++i) {
            c.emails[i] = st.ColumnText(i + 1);
            hold(key, c.emails[i]);
        }
    }
    Log(kRoutine, QStringLiteral("Contacts read: ") + QString::number(m_contacts.size()));
}

ContactImportBatch::~ContactImportBatch() = default;

void ContactImportBatch::hold(qint64 Key, const QString &Address)
{
    // The key is added once for each slot, so a contact with the same address in two slots appears
    // twice in the list. Empty slots are not indexed.
    if (!Address.isEmpty())
        m_holders[AddressKey(Address)].append(Key);
}

void ContactImportBatch::release(qint64 Key, const QString &Address)
{
    if (Address.isEmpty())
        return;
    const auto it = m_holders.find(AddressKey(Address));
    if (it == m_holders.end())
        return;
    // Takes out a single entry, the counterpart of one hold. A contact that has the address in a
    // second slot stays listed through its other entry.
    it->removeOne(Key);
    if (it->isEmpty())
        m_holders.erase(it);
}

qint64 ContactImportBatch::find(const QString &Address)
{
    // As LocateContactByAddress: the first contact in the cursor's order
    // whose Email holds the address, else whose Email2, and so on.
    const QString address = Trim(Address);
    // Text without an @ counts as no address and gives a miss without touching the index.
    if (!address.contains(QLatin1Char('@')))
        return -1;
    const QString key = AddressKey(address);
    const auto it = m_holders.constFind(key);
    if (it == m_holders.constEnd() || it->isEmpty())
        return -1;
    const QVector<qint64> &holders = *it;
    // When one contact is behind all the entries, as with 7, 7, the slot does not matter and the
    // search is over. With 7, 9 the slots have to be compared below.
    if (std::all_of(holders.begin(), holders.end(), [&](qint64 k) { return k == holders.first(); }))
        return holders.first();
    // A lower slot wins over the order of the contacts: if 7 holds the address in Email2 and 9
    // holds it in Email, slot 0 matches only 9 and 9 is returned. The contains test keeps a
    // contact that is listed twice from looking like two matches.
    for (int slot = 0; slot < 5; ++slot) {
        QVector<qint64> matching;
        for (qint64 k : holders) {
            const auto known = m_contacts.constFind(k);
            if (known != m_contacts.constEnd() && AddressKey(known->emails[slot]) == key && !matching.contains(k))
                matching << k;
        }
        if (matching.size() == 1)
            return matching.first();
        // Several contacts: which comes first is the cursor's order, which
        // the database knows (it holds every row written so far).
        if (matching.size() > 1)
            return m_table.FindKey(AddressFields[slot], address, LocateOptions(LocateOption::CaseInsensitive));
    }
    return -1;
}

int ContactImportBatch::IndexForAddress(const SmtpAddress &Address)
{
    const qint64 key = find(Address.Address);
    // A miss leaves m_current alone, so Finish still goes to the contact found or written before
    // it.
    if (key > 0)
        m_current = key;
    return key > 0 ? int(key) : -1;
}

QString ContactImportBatch::mergedCustomFields(qint64 Key, Contact &Known, const QStringList &CustomFields,
                                               bool Replace)
{
    // The stored text is read at most once while customRead stays true: a second row for the same
    // contact merges into the cached result of the first. With Replace the old text is not needed,
    // so Key is not used and insert can pass -1.
    if (!Replace && !Known.customRead) {
        Known.custom = DM().DBVdr()
                           .SelectValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                            .arg(Database::QuoteName(FN::CustomFields),
                                                 Database::QuoteName(m_table.TableName()),
                                                 Database::QuoteName(FN::Index)),
                                        {Key})
                           .toString();
        Known.customRead = true;
    }
    const QStringList stored = Replace ? QStringList() : SplitLines(Known.custom);
    // The cache takes the merged text before the row has been written, which is why update has to
    // drop it again when its write fails.
    Known.custom = JoinLinesCRLF(MergeCustomFieldLines(cftContact, stored, CustomFields, nullptr, true, Replace));
    Known.customRead = true;
    return Known.custom;
}

bool ContactImportBatch::Subscribe(const SmtpAddress &Primary, const SmtpAddress &Second, const SmtpAddress &Third,
                                   const PostalAddress &Details, const QStringList *CustomFields,
                                   const QString &Comments, const ContactStatistics &Statistics)
{
    QString fullName = Primary.Name;
    PostalAddress details = Details;
    // Works on local copies, so the caller's details stay as they were passed.
    CompleteContactDetails(Primary.Address, fullName, details);
    // Raised outside insert's try block, so it reaches the caller as an exception. A failure while
    // inserting is logged and returned as false instead, and a failed update is thrown on.
    if (!HasSmtpAddress(Primary))
        throw EError(QStringLiteral("No Email specified"));
    const qint64 key = find(Primary.Address);
    if (key <= 0)
        return insert(Primary, Second, Third, fullName, details, CustomFields, Comments, Statistics);
    return update(key, Primary, Second, Third, fullName, details, CustomFields, Comments, Statistics);
}

bool ContactImportBatch::insert(const SmtpAddress &Primary, const SmtpAddress &Second, const SmtpAddress &Third,
                                const QString &FullName, const PostalAddress &Details,
                                const QStringList *CustomFields, const QString &Comments,
                                const ContactStatistics &Statistics)
{
    const Columns &col = *m_columns;
    Contact known;
    bool commentsHere = false;
    qint64 key = -1;
    try {
        QString second, third;
        NewContactFurtherAddresses(Primary, Second, Third, second, third);
        TableRowWriter::Row row = m_writer->NewRow();
        const QString addresses[5] = {Primary.Address, second, third, QString(), QString()};
        for (int i = 0; i < 5; ++i) {
            row.Set(col.email[i], addresses[i]);
            // Reads the value back from the row instead of keeping the input, since the row may
            // hold a shortened address. The index must know what is stored, or later look-ups
            // would disagree with the table.
            known.emails[i] = row.Value(col.email[i]).toString();
        }
        // Defaults go in first and the imported statistics after them. With an imported
        // AdminSentCount of 3, the column is set to 0 here and then to 3; in the reverse order the
        // import's values would be lost.
        row.Set(col.recordDate, Now());
        for (int f : col.zeroDates)
            row.Set(f, 0.0);
        for (int f : col.zeroCounts)
            row.Set(f, qint64(0));
        col.SetStatistics(row, Statistics);
        col.SetDetails(row, FullName, Details);
        if (CustomFields)
            row.Set(col.customFields, mergedCustomFields(-1, known, *CustomFields, true));
        else
            known.customRead = true;   // NULL
        // The comments go to the new contact when the address it was
        // stored with is the row's (an address longer than the field is not).
        commentsHere = !Comments.isEmpty() && SameText(known.emails[0], Trim(Primary.Address));
        row.Set(col.comments, commentsHere ? Comments : QString());
        key = m_writer->Insert(row);
    } catch (const std::exception &e) {
        Log(kRoutine, QStringLiteral("Error: ") + ErrorText(e));
        return false;
    }
    // Reached only after a successful insert, so a failed row leaves no trace in the index. The
    // addresses must be indexed before known is moved from below.
    for (const QString &a : known.emails)
        hold(key, a);
    m_contacts.insert(key, std::move(known));
    m_current = key;
    ++m_added;
    if (Comments.isEmpty() || commentsHere)
        return true;
    return commentsElsewhere(Primary, Comments);
}

bool ContactImportBatch::update(qint64 Key, const SmtpAddress &Primary, const SmtpAddress &Second,
                                const SmtpAddress &Third, const QString &FullName, const PostalAddress &Details,
                                const QStringList *CustomFields, const QString &Comments,
                                const ContactStatistics &Statistics)
{
    const Columns &col = *m_columns;
    m_current = Key;
    // A reference into the map: the changes below alter the batch's picture of the contact before
    // the table is written. The copy in before serves both to undo them and to release the old
    // index entries.
    Contact &known = m_contacts[Key];
    const std::array<QString, 5> before = known.emails;
    TableRowWriter::Row row = m_writer->NewRow();
    // Oldest first, so that the slots read primary, second, third, then the older ones.
    for (const SmtpAddress *a : {&Third, &Second, &Primary}) {
        // Compares with the first slot as the previous round left it. If the primary was already
        // first but a new second address has just been put in front, the primary no longer matches
        // and is moved to the front again. For stored a, b and imported p, s, t the slots become t
        // a b, then s t a b, then p s t a b.
        if (!HasSmtpAddress(*a) || UpperCase(known.emails[0]) == UpperCase(Trim(a->Address)))
            continue;
        const QStringList current(known.emails.begin(), known.emails.end());
        const QStringList addresses = ContactAddressesWithPrimary(Trim(a->Address), current, QString());
        for (int i = 0; i < 5; ++i) {
            row.Set(col.email[i], addresses.at(i));
            known.emails[i] = row.Value(col.email[i]).toString();
        }
    }
    col.SetDetails(row, FullName, Details);
    col.SetStatistics(row, Statistics);
    if (CustomFields)
        row.Set(col.customFields, mergedCustomFields(Key, known, *CustomFields, false));
    const bool commentsHere = !Comments.isEmpty() && SameText(known.emails[0], Trim(Primary.Address));
    if (commentsHere)
        row.Set(col.comments, Comments);
    try {
        m_writer->Update(Key, row);
    } catch (...) {
        // m_holders has not been changed yet, so restoring the slots is enough to make both maps
        // agree again. Clearing customRead makes the next merge read the stored text instead of
        // the unsaved one.
        known.emails = before;
        known.customRead = false;
        throw;
    }
    // All old slots are released before the new ones are held, which keeps one index entry per
    // filled slot even when an address only moved to another slot.
    for (const QString &a : before)
        release(Key, a);
    for (const QString &a : known.emails)
        hold(Key, a);
    ++m_merged;
    return Comments.isEmpty() || commentsHere || commentsElsewhere(Primary, Comments);
}

bool ContactImportBatch::commentsElsewhere(const SmtpAddress &Primary, const QString &Comments)
{
    // The index already includes the row just written, so this search can find that contact as
    // well as another one. Without a match the comments are not stored and Subscribe returns
    // false.
    const qint64 key = find(Primary.Address);
    if (key <= 0)
        return false;
    m_current = key;
    TableRowWriter::Row row = m_writer->NewRow();
    row.Set(m_columns->comments, Comments);
    m_writer->Update(key, row);
    return true;
}

void ContactImportBatch::Finish()
{
    Log(kRoutine, QStringLiteral("Contacts added: %1, merged: %2").arg(m_added).arg(m_merged));
    if (!m_table.Active())
        return;
    // The refresh comes before the move, because the rows were written past this cursor and the
    // key may belong to a contact it has not read yet. An m_current of -1 means that no contact
    // was found or written, and the cursor is not moved to a key.
    m_table.Refresh();
    if (m_current > 0)
        m_table.GotoKey(m_current);
}
