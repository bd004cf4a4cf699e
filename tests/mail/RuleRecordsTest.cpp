#include "ScriptedPrompter.h"
#include "TestUtil.h"
#include "fields/FieldCatalogue.h"
#include "mail/ui/RuleDialog.h"
#include "mail/RuleRecords.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

MsgFieldsForRuleEval SampleFields()
{
    MsgFieldsForRuleEval f;
    const QStringList to{QStringLiteral("Sales Team <sales@shop.example>")};
    const QStringList cc{QStringLiteral("boss@shop.example")};
    SetMsgFieldsForRuleEval(QStringLiteral("  Your Invoice 42 "), QStringLiteral("Please find the receipt."),
                            QStringLiteral("X-Mailer: Gadget\r\nReceived: from mx"),
                            MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee")),
                            MakeSmtpAddress(QStringLiteral("sales@shop.example"), QStringLiteral("Sales Team")), &to,
                            &cc, f);
    return f;
}

RuleRecord Rule(int field, int op, const char *v1, const char *v2 = "", const char *v3 = "", const char *v4 = "")
{
    RuleRecord r;
    SetRuleRecord(field, op, QString::fromUtf8(v1), QString::fromUtf8(v2), QString::fromUtf8(v3),
                  QString::fromUtf8(v4), r);
    return r;
}

} // namespace

TEST(RuleRecordsTest, EvaluationIgnoresCaseAndBlanksAndCombinesAlternatives)
{
    const MsgFieldsForRuleEval f = SampleFields();
    const struct {
        RuleRecord rule;
        bool expected;
        const char *why;
    } cases[] = {
        {Rule(fidMessageSubject, roContains, "INVOICE"), true, "contains ignores case"},
        {Rule(fidMessageSubject, roIs, " your invoice 42"), true, "is compares trimmed texts"},
        {Rule(fidMessageSubject, roIs, "your invoice"), false, "is needs the whole text"},
        {Rule(fidMessageSubject, roContains, "refund", "42"), true, "any alternative matches"},
        {Rule(fidMessageSubject, roDoesNotContain, "refund", "credit"), true, "neither value occurs"},
        {Rule(fidMessageSubject, roDoesNotContain, "refund", "invoice"), false, "one value occurs"},
        {Rule(fidMessageSubject, roIsNot, "x", "your invoice 42"), false, "is not needs every value to differ"},
        {Rule(fidMessageSubject, roContains, "", "invoice"), true, "an empty value takes no part"},
        {Rule(fidMessageSubject, roContains, "   "), false, "a blank search text is found nowhere"},
        {Rule(fidMessageBody, roContains, "RECEIPT"), true, "body"},
        {Rule(fidMessageSubjectAndBody, roContains, "42 \r\nplease"), true, "subject, line break, body"},
        {Rule(fidMessageHeader, roContains, "x-mailer: gadget"), true, "header"},
        {Rule(fidMessageSenderEmail, roIs, "ANN@EXAMPLE.COM"), true, "sender address"},
        {Rule(fidMessageSenderFullName, roIs, "ann lee"), true, "sender name"},
        {Rule(fidMessageToEmail, roIs, "sales@shop.example"), true, "first To address"},
        {Rule(fidMessageToName, roContains, "team"), true, "first To name"},
        {Rule(fidMessageAnyRecipient, roContains, "boss@shop"), true, "Cc list counts as recipient"},
        {Rule(fidMessageAnyField, roContains, "Ann Lee <ann@example.com>"), true, "sender as Name <address>"},
        {Rule(fidMessageAnyField, roContains, "sales@shop.example>"), true, "recipients in any field"},
        {Rule(fidMessageLongDate, roContains, "a"), false, "a field that is no rule field"},
        {Rule(fidMessageSubject, 7, "invoice"), false, "unknown operator"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EvaluateRule(c.rule, f), c.expected) << c.why;
}

TEST(RuleRecordsTest, AnyRecipientIsEmptyWithoutBothLists)
{
    MsgFieldsForRuleEval f;
    const QStringList to{QStringLiteral("a@x.com")};
    SetMsgFieldsForRuleEval(QStringLiteral("S"), QString(), QString(), SmtpAddress(), SmtpAddress(), &to, nullptr,
                            f);
    EXPECT_TRUE(f.AnyRecipient.isEmpty());
    EXPECT_TRUE(EvaluateRule(Rule(fidMessageAnyRecipient, roIsNot, "a@x.com"), f));
    EXPECT_TRUE(EvaluateRule(Rule(fidMessageAnyRecipient, roDoesNotContain, "a@x.com"), f));
    EXPECT_FALSE(EvaluateRule(Rule(fidMessageAnyRecipient, roContains, "a@x.com"), f));

    const QStringList cc{QStringLiteral("b@x.com")};
    SetMsgFieldsForRuleEval(QStringLiteral("S"), QString(), QString(), SmtpAddress(), SmtpAddress(), &to, &cc, f);
    EXPECT_EQ(f.AnyRecipient, QStringLiteral("a@x.com\r\nb@x.com\r\n"));
}

TEST(RuleRecordsTest, EncodingAndDecoding)
{
    EXPECT_EQ(EncodeRule(Rule(fidMessageSubject, roContains, "invoice", "receipt")),
              QStringLiteral("MESSAGE_SUBJECT~=*~invoice~receipt"));
    EXPECT_EQ(EncodeRule(Rule(fidMessageAnyField, roDoesNotContain, "a", "", "", "d")),
              QStringLiteral("MESSAGE_ANY_FIELD~<>*~a~d"));
    // An empty first value moves the second forward, and reads back as the first.
    const QString moved = EncodeRule(Rule(fidMessageSenderEmail, roIs, "", "x@y.z"));
    EXPECT_EQ(moved, QStringLiteral("MESSAGE_SENDER_EMAIL~=~x@y.z"));
    const RuleRecord back = DecodeRule(moved);
    EXPECT_EQ(back.FieldID, int(fidMessageSenderEmail));
    EXPECT_EQ(back.Operator, int(roIs));
    EXPECT_EQ(back.Value1, QStringLiteral("x@y.z"));
    EXPECT_TRUE(back.Value2.isEmpty());

    // Invalid rules encode to nothing.
    EXPECT_TRUE(EncodeRule(Rule(-1, roIs, "a")).isEmpty());
    EXPECT_TRUE(EncodeRule(Rule(fidMessageSubject, roIs, "")).isEmpty());
    EXPECT_TRUE(EncodeRule(Rule(fidMessageSubject, 4, "a")).isEmpty());
    EXPECT_EQ(EncodeRule(Rule(fidMessageLongDate, roIs, "a")), QStringLiteral("ERROR~=~a"));

    // Decoding trims, takes "%" tokens, ignores parts past the fourth value.
    const RuleRecord full = DecodeRule(QStringLiteral(" %MESSAGE_HEADER% ~ <> ~ a ~ b ~ c ~ d ~ e"));
    EXPECT_EQ(full.FieldID, int(fidMessageHeader));
    EXPECT_EQ(full.Operator, int(roIsNot));
    EXPECT_EQ(full.Value1 + full.Value2 + full.Value3 + full.Value4, QStringLiteral("abcd"));

    for (const char *bad : {"MESSAGE_SUBJECT~contains~invoice", "MESSAGE_SUBJECT~=*", "", "NOT_A_FIELD~=~x",
                            "MESSAGE_SUBJECT~=**~x"}) {
        const RuleRecord r = DecodeRule(QString::fromLatin1(bad));
        EXPECT_EQ(r.FieldID, -1) << bad;
        EXPECT_FALSE(EvaluateRule(r, SampleFields())) << bad;
    }
}

TEST(RuleRecordsTest, DescriptionsAndCaptions)
{
    EXPECT_EQ(DescribeRule(Rule(fidMessageSubject, roIsNot, "invoice", "receipt")),
              QStringLiteral("Subject is not \"invoice\" or \"receipt\""));
    EXPECT_EQ(DescribeRule(Rule(fidMessageAnyRecipient, roDoesNotContain, "a", "", "c")),
              QStringLiteral("Any To or Cc Field doesn't contain \"a\" or \"c\""));
    EXPECT_TRUE(DescribeRule(Rule(-1, roIs, "a")).isEmpty());
    EXPECT_EQ(GetRuleFieldCaption(fidMessageSubjectAndBody), QStringLiteral("Subject or Body"));
    EXPECT_TRUE(GetRuleFieldCaption(999).isEmpty());
    EXPECT_EQ(GetRuleFieldName(999), QStringLiteral("ERROR"));
    // Every rule field's token is found by the field table's look-up.
    for (int id : RuleFieldIDs)
        EXPECT_EQ(GetRuleFieldID(GetRuleFieldName(id)), id) << id;
    EXPECT_EQ(GetRuleFieldID(QStringLiteral("NO_SUCH_FIELD")), -1);
}

TEST(RuleRecordsTest, RuleListsNeedEveryRuleAndAtLeastOne)
{
    const MsgFieldsForRuleEval f = SampleFields();
    const QString match1 = QStringLiteral("MESSAGE_SUBJECT~=*~invoice");
    const QString match2 = QStringLiteral("MESSAGE_SENDER_EMAIL~=~ann@example.com");
    const QString miss = QStringLiteral("MESSAGE_BODY~=*~refund");
    const struct {
        QString rules;
        bool expected;
        const char *why;
    } cases[] = {
        {QString(), false, "empty memo"},
        {QStringLiteral("\r\n"), false, "only an empty line"},
        {QStringLiteral("\r\n  \r\n"), false, "only blank lines"},
        {match1 + QStringLiteral("\r\n\r\n") + match2 + QStringLiteral("\r\n"), true, "all match, blank lines skipped"},
        {match1 + QStringLiteral("\n") + miss, false, "one rule fails"},
        {match1 + QStringLiteral("\r\nMESSAGE_SUBJECT~like~x"), false, "an invalid line fails the list"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageMatchesRules(c.rules, f), c.expected) << c.why;
}

TEST(RuleDialogTest, ShowsAndReturnsARule)
{
    ScriptedPrompter prompter;
    RuleDialog dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Create Rule"));
    EXPECT_EQ(dlg.cmbField->count(), 10);
    EXPECT_EQ(dlg.cmbField->currentText(), QStringLiteral("Subject"));
    EXPECT_EQ(dlg.cmbModifier->currentText(), QStringLiteral("contains"));
    EXPECT_FALSE(dlg.MoreValuesShown());

    // Nothing typed: OK refuses and the dialog stays open.
    dlg.btnOKClick();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified a valid rule")});
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));

    // A rule with a second value opens the alternatives.
    dlg.SetRule(QStringLiteral("MESSAGE_TO_NAME~<>~Ann~Bob"));
    EXPECT_TRUE(dlg.MoreValuesShown());
    EXPECT_EQ(dlg.cmbField->currentText(), QStringLiteral("To Name"));
    EXPECT_EQ(dlg.cmbModifier->currentText(), QStringLiteral("is not"));
    EXPECT_EQ(dlg.edtValue2->text(), QStringLiteral("Bob"));
    dlg.edtValue3->setText(QStringLiteral("Cy"));
    EXPECT_EQ(dlg.GetRule(), QStringLiteral("MESSAGE_TO_NAME~<>~Ann~Bob~Cy"));

    // An empty text leaves the dialog as it is.
    dlg.SetRule(QString());
    EXPECT_EQ(dlg.GetRule(), QStringLiteral("MESSAGE_TO_NAME~<>~Ann~Bob~Cy"));
}

TEST(RuleDialogTest, EditRuleReplacesTheTextOnlyOnOK)
{
    ScriptedPrompter prompter;
    QString text = QStringLiteral("MESSAGE_SUBJECT~=*~old");
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<RuleDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->edtValue1->setText(QStringLiteral("new"));
        dlg->btnOKClick();
    });
    EXPECT_TRUE(EditRule(text));
    EXPECT_EQ(text, QStringLiteral("MESSAGE_SUBJECT~=*~new"));

    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<RuleDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->edtValue1->setText(QStringLiteral("ignored"));
        dlg->reject();
    });
    EXPECT_FALSE(EditRule(text));
    EXPECT_EQ(text, QStringLiteral("MESSAGE_SUBJECT~=*~new"));
}
