/*
 * Checks how contact fields are named, set and searched: captions become field names, a value is
 * written to a contact if a condition allows it, and a contact is found by the values of its
 * fields. The tests share the table dm->tblContacts, and its current record is what matters:
 * ContactAt selects a contact, SetContactFieldValue changes the selected one, and FindContact
 * leaves the table on its match. The global ContactCustomFieldNames decides which further names
 * count as fields. The evaluator test at the end uses no fixture, as it deals with plain values
 * only.
 */
#include "RecordsFixture.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Table.h"
#include "fields/FieldDialogRules.h"
#include "records/ContactFields.h"
#include "records/Contacts.h"

namespace N = FieldNames::Contacts;

class ContactFieldsTest : public RecordsTest {
protected:
    // Writes the fields directly into a new record and returns its key, which is read after Post
    // while the table still stands on that record.
    int AddContact(const QString &email, const QString &fullName, const QString &company,
                   const QString &comments = QString(), const QString &custom = QString())
    {
        Table &t = *dm->tblContacts;
        t.Append();
        t.FieldByName(N::Email).SetAsString(email);
        t.FieldByName(N::FullName).SetAsString(fullName);
        t.FieldByName(N::Company).SetAsString(company);
        t.FieldByName(N::Comments).SetAsString(comments);
        t.FieldByName(N::CustomFields).SetAsString(custom);
        t.Post();
        return int(t.CurrentKey());
    }
    // Selects the contact on the way, so a SetContactFieldValue that follows a call to this acts
    // on the same contact.
    QString Text(int index, const QString &field) { return ContactAt(index).FieldByName(field).AsString(); }
};

TEST_F(ContactFieldsTest, CaptionsAndTheFieldsTheyStandFor)
{
    EXPECT_EQ(ContactCaptionToFieldName(QStringLiteral("E-mail")), N::Email);
    // The look-up minds upper and lower case, and a caption it does not know comes back unchanged.
    EXPECT_EQ(ContactCaptionToFieldName(QStringLiteral("e-mail")), QStringLiteral("e-mail"));
    EXPECT_EQ(ContactCaptionToFieldName(QStringLiteral("Contact Sent Count")), N::UserSentCount);
    EXPECT_EQ(ContactCaptionToFieldName(QStringLiteral("Company")), N::Company);

    ContactCustomFieldNames = QStringList{QStringLiteral("Gender"), QStringLiteral("Web Site")};
    // The first argument lists the fields to leave out. With both flags false, neither the dates
    // and counts nor the custom fields are offered, although two custom names are set; with both
    // true they follow the ordinary fields, the custom ones last.
    EXPECT_EQ(GetContactFieldCaptions({}, false, false),
              (QStringList{"E-mail Address", "Full Name", "First Name", "Last Name", "Company", "Address", "Country",
                           "Phone", "Mobile", "Fax", "Custom Fields", "Comments"}));
    // The lists of the two dialogs.
    EXPECT_EQ(GetContactFieldCaptions({N::Email, N::CustomFields, N::Comments}, false, false),
              (QStringList{"Full Name", "First Name", "Last Name", "Company", "Address", "Country", "Phone", "Mobile",
                           "Fax"}));
    EXPECT_EQ(GetContactFieldCaptions({N::Index, N::Email, N::CustomFields}, true, true),
              (QStringList{"Full Name", "First Name", "Last Name", "Company", "Address", "Country", "Phone", "Mobile",
                           "Fax", "Comments", "Record Date", "Admin Sent Date", "Admin Sent Count",
                           "Contact Sent Date", "Contact Sent Count", "Gender", "Web Site"}));

    EXPECT_EQ(ContactFieldKind(N::RecordDate), ContactFieldType::Date);
    EXPECT_EQ(ContactFieldKind(N::LastBounce), ContactFieldType::Date);
    EXPECT_EQ(ContactFieldKind(N::BounceCount), ContactFieldType::Integer);
    EXPECT_EQ(ContactFieldKind(N::Comments), ContactFieldType::Text);
    // A custom field counts as text.
    EXPECT_EQ(ContactFieldKind(QStringLiteral("Gender")), ContactFieldType::Text);
}

TEST_F(ContactFieldsTest, SettingAFieldOfTheCurrentContact)
{
    ContactCustomFieldNames = QStringList{QStringLiteral("Gender")};
    const int a = AddContact(QStringLiteral("a@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Acme"),
                             QStringLiteral("First call"), QStringLiteral("Gender=Female"));

    // Appending to comments keeps them, with a line break before the value.
    ContactAt(a);
    // The three empty strings are the condition's value, evaluator and field. With no condition
    // given the change is made outright.
    SetContactFieldValue(N::Comments, QStringLiteral("Second call"), QString(), QString(), QString(), true);
    EXPECT_EQ(Text(a, N::Comments), QStringLiteral("First call\r\nSecond call"));
    // Without Append the value replaces the text.
    SetContactFieldValue(N::Company, QStringLiteral("Widgets Ltd"), QString(), QString(), QString(), false);
    EXPECT_EQ(Text(a, N::Company), QStringLiteral("Widgets Ltd"));

    // Dates take the short date format; an empty value clears the date.
    ContactAt(a);
    // The month comes first in this format, so the text means 5 March, as the next check shows.
    SetContactFieldValue(N::LastBounce, QStringLiteral("3/5/2024"), QString(), QString(), QString(), false);
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd"), ContactAt(a).FieldByName(N::LastBounce).AsDateTime()),
              QStringLiteral("2024-03-05"));
    SetContactFieldValue(N::LastBounce, QString(), QString(), QString(), QString(), false);
    // A cleared date reads back as 0.0.
    EXPECT_EQ(ContactAt(a).FieldByName(N::LastBounce).AsDateTime(), 0.0);
    SetContactFieldValue(N::BounceCount, QStringLiteral("7"), QString(), QString(), QString(), false);
    EXPECT_EQ(ContactAt(a).FieldByName(N::BounceCount).AsInteger(), 7);

    // A custom field of the list is set in the contact's list; another name is refused.
    SetContactFieldValue(QStringLiteral("Gender"), QStringLiteral("Male"), QString(), QString(), QString(), false);
    // The old line "Gender=Female" is replaced, not joined by a second one. Trimming takes off a
    // line break that may end the stored list.
    EXPECT_EQ(Text(a, N::CustomFields).trimmed(), QStringLiteral("Gender=Male"));
    EXPECT_THROW(SetContactFieldValue(QStringLiteral("Shoe Size"), QStringLiteral("9"), QString(), QString(), QString(),
                                      false),
                 EVandorError);
    // The refused name above must not leave the table in the middle of an edit.
    EXPECT_EQ(dm->tblContacts->State(), DataSetState::Browse);
}

TEST_F(ContactFieldsTest, TheConditionDecidesWhetherAContactChanges)
{
    ContactCustomFieldNames = QStringList{QStringLiteral("Gender")};
    const int a = AddContact(QStringLiteral("a@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Acme"),
                             QString(), QStringLiteral("Gender=Female"));
    // "=" ignores case and outer blanks, so "  ACME " equals "Acme". "*=" asks whether the field
    // contains the value ("cm" is in "Acme") and "*<>" whether it does not.
    struct Case {
        const char *field, *op, *value;
        bool changes;
    } cases[] = {
        {"Company", "=", "  ACME ", true},
        {"Company", "<>", "Acme", false},
        {"Company", "*=", "cm", true},
        {"Company", "*<>", "cm", false},
        {"Company", "=>", "Acme", false},      // no such evaluator
        {"NoSuchField", "=", "x", false},      // an unknown condition field changes nothing
        // A custom field offered as the condition field is compared by its value.
        {"Gender", "=", "female", true},
        {"Gender", "=", "male", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.op + " " + c.value);
        // The phone is emptied before each case. Otherwise the number written by an earlier case
        // would make a later one, which must change nothing, look as if it had.
        ContactAt(a).Edit();
        dm->tblContacts->FieldByName(N::Phone).SetAsString(QString());
        dm->tblContacts->Post();
        // The condition is tested on the current record and the value is written there, so the
        // contact is selected again first.
        ContactAt(a);
        SetContactFieldValue(N::Phone, QStringLiteral("555-0100"), QString::fromLatin1(c.value),
                             QString::fromLatin1(c.op), QString::fromLatin1(c.field), false);
        EXPECT_EQ(Text(a, N::Phone), c.changes ? QStringLiteral("555-0100") : QString());
    }
}

TEST_F(ContactFieldsTest, FindingAContactByFieldValues)
{
    // Two contacts share a full name and two share a company, so neither field alone singles out a
    // contact in every search below.
    const int ann = AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Acme"));
    const int bob = AddContact(QStringLiteral("bob@example.com"), QStringLiteral("Bob Baker"), QStringLiteral("Acme"));
    const int annB =
        AddContact(QStringLiteral("ann.b@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Bakery"));
    Table &t = *dm->tblContacts;

    // The start of a full name finds only with partial matches.
    EXPECT_TRUE(FindContact({N::FullName}, {QStringLiteral("bob b")}, true));
    EXPECT_EQ(t.CurrentKey(), bob);
    EXPECT_FALSE(FindContact({N::FullName}, {QStringLiteral("bob b")}, false));
    // Two fields must both match.
    EXPECT_TRUE(FindContact({N::FullName, N::Company}, {QStringLiteral("ANN ABLE"), QStringLiteral("bakery")}, false));
    // The name alone would fit the first Ann as well; the company decides. Both are compared
    // without regard to case.
    EXPECT_EQ(t.CurrentKey(), annB);
    EXPECT_TRUE(FindContact({N::Email, N::Company}, {QStringLiteral("ann@example.com"), QStringLiteral("Acme")}, true));
    EXPECT_EQ(t.CurrentKey(), ann);
    // Both values exist, but in different contacts, so there is no match.
    EXPECT_FALSE(FindContact({N::Email, N::Company}, {QStringLiteral("bob@example.com"), QStringLiteral("Bakery")}, true));

    // A filter that hides the match is switched off.
    t.SetFilter(QStringLiteral("Company='Bakery'"));
    t.SetFiltered(true);
    EXPECT_TRUE(FindContact({N::FullName}, {QStringLiteral("Bob")}, true));
    EXPECT_FALSE(t.Filtered());
    EXPECT_EQ(t.CurrentKey(), bob);
    // An unknown field is an error of the caller and throws; false is kept for "no such contact".
    EXPECT_THROW(FindContact({QStringLiteral("NoSuchField")}, {QStringLiteral("x")}, true), std::exception);
}

TEST(ContactEvaluatorTest, EachKindOfConditionFieldTakesItsEvaluators)
{
    QStringList ops;
    for (const QString &item : ConditionalEvaluatorItems(false))
        ops << ConditionEvaluatorText(item);
    // The order counts too, as the lists are compared item by item.
    EXPECT_EQ(ops, (QStringList{"=", "<>", ">", ">=", "<", "<=", "*=", "*<>"}));
    const QString booleanError =
        QStringLiteral("You have not selected a valid evaluator.  True/False fields only support: = or <>");
    const QString textError =
        QStringLiteral("You have not selected a valid evaluator.  Text fields only support: = <> *= or *<>).");
    // An empty result means that the evaluator is accepted. The expectation follows from its form:
    // ">" is neither an equality nor starts with "*", so it fails for Boolean and Text, while Date
    // and Integer take all eight.
    for (const QString &op : ops) {
        SCOPED_TRACE(op.toStdString());
        const bool equality = op == QLatin1String("=") || op == QLatin1String("<>");
        const bool contains = op.startsWith(QLatin1Char('*'));
        EXPECT_EQ(CheckContactEvaluator(ContactFieldType::Boolean, op), equality ? QString() : booleanError);
        EXPECT_EQ(CheckContactEvaluator(ContactFieldType::Text, op), equality || contains ? QString() : textError);
        EXPECT_EQ(CheckContactEvaluator(ContactFieldType::Date, op), QString());
        EXPECT_EQ(CheckContactEvaluator(ContactFieldType::Integer, op), QString());
    }
}
