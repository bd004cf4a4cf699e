#pragma once
// Contacts added and merged in bulk, for an import of many rows: each row
// gives the records that ProcessSubscribe followed by SetContactComments
// give it through the cursor, but the addresses of every contact are read
// once into memory and a row is one INSERT or UPDATE through prepared
// statements. A batch lives inside the import's transaction (a rollback
// undoes its rows with the others); Finish lets the contacts cursor see them.

#include "platform/DateTime.h"
#include "shared/MailRecords.h"
#include "shared/PostalAddress.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <memory>
#include <optional>

class Table;
class TableRowWriter;

// The dates and counts of a contact that an imported row gives (the
// program's own export of contacts writes them); each is written only when
// the row gives it.
struct ContactStatistics {
    std::optional<SerialDateTime> RecordDate, LastBounce, AdminSentDate, UserSentDate;
    std::optional<int> AdminSentCount, UserSentCount;
    bool IsEmpty() const
    {
        return !RecordDate && !LastBounce && !AdminSentDate && !UserSentDate && !AdminSentCount && !UserSentCount;
    }
};

class ContactImportBatch {
public:
    // Whether a batch can stand in for the cursor now: the contacts table is
    // open and not filtered. (A filtered cursor looks inside its filter
    // first; its look-ups stay with it until a miss has switched it off.)
    static bool Ready();

    // Reads the addresses of every contact; raises when they cannot be read.
    ContactImportBatch();
    ~ContactImportBatch();
    ContactImportBatch(const ContactImportBatch &) = delete;
    ContactImportBatch &operator=(const ContactImportBatch &) = delete;

    // GetContactIndexForAddress(Address, true, false).
    int IndexForAddress(const SmtpAddress &Address);
    // ProcessSubscribe(Primary, Second, Third, Details, "", CustomFields,
    // true, false, false) && SetContactComments(Primary, Comments), and the
    // dates and counts Statistics gives written into the contact.
    bool Subscribe(const SmtpAddress &Primary, const SmtpAddress &Second, const SmtpAddress &Third,
                   const PostalAddress &Details, const QStringList *CustomFields, const QString &Comments,
                   const ContactStatistics &Statistics = ContactStatistics());
    // The contacts cursor reads the table anew and stands on the contact
    // that a row touched last, as it would after the rows one by one.
    void Finish();

private:
    struct Contact {
        std::array<QString, 5> emails;   // as stored
        bool customRead = false;
        QString custom;                  // CustomFields, once read
    };

    // The contact that LocateContactByAddress finds for the address; -1 when none.
    qint64 find(const QString &Address);
    void hold(qint64 Key, const QString &Address);
    void release(qint64 Key, const QString &Address);
    // The contact's custom field lines once CustomFields are written into them.
    QString mergedCustomFields(qint64 Key, Contact &Known, const QStringList &CustomFields, bool Replace);
    bool insert(const SmtpAddress &Primary, const SmtpAddress &Second, const SmtpAddress &Third,
                const QString &FullName, const PostalAddress &Details, const QStringList *CustomFields,
                const QString &Comments, const ContactStatistics &Statistics);
    bool update(qint64 Key, const SmtpAddress &Primary, const SmtpAddress &Second, const SmtpAddress &Third,
                const QString &FullName, const PostalAddress &Details, const QStringList *CustomFields,
                const QString &Comments, const ContactStatistics &Statistics);
    // SetContactComments for a contact other than the one of the row; false when none.
    bool commentsElsewhere(const SmtpAddress &Primary, const QString &Comments);

    struct Columns;
    Table &m_table;
    std::unique_ptr<TableRowWriter> m_writer;
    std::unique_ptr<Columns> m_columns;
    QHash<qint64, Contact> m_contacts;
    QHash<QString, QVector<qint64>> m_holders;   // upper-case address -> contacts holding it (once a slot)
    qint64 m_current = -1;                       // where the cursor would stand
    int m_added = 0;
    int m_merged = 0;
};
