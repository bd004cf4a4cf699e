// The preview's example message and whom its reply answers, without a window.
#include "TestAppServices.h"
#include "respond/PreviewMessage.h"

#include <gtest/gtest.h>

namespace {
// The sender is the same for all tests; only the company and the site vary, as these change the
// example's subject, its wording and a web form's sender.
ProfileRecord Profile(const QString &company = QString(), const QString &site = QString())
{
    ProfileRecord p;
    p.Sender = SmtpAddress{QStringLiteral("Sam Seller"), QStringLiteral("sales@vendor.example")};
    p.Company = company;
    p.Website = site;
    return p;
}

PreviewContext WebForm()
{
    PreviewContext c;
    c.IsWebForm = true;
    // The empty name stands in the middle, so the fields after it show that it is passed over and
    // does not end the list.
    c.WebFormFields = QStringList{QStringLiteral("Name"), QString(), QStringLiteral("Email"), QStringLiteral("Comments")};
    c.Delimiter = QStringLiteral(": ");
    // The case differs on purpose from "Email" and "Name" in the list above.
    c.EmailField = QStringLiteral("email");
    c.FullNameField = QStringLiteral("NAME");
    return c;
}
} // namespace

TEST(PreviewMessage, TheExampleIsALetterOrAWebFormSubmission)
{
    TestAppServices services;
    const SmtpAddress customer = PreviewSampleCustomer();

    PreviewContext quick;
    quick.Kind = PreviewKind::QuickText;
    // No product is given, so the letter asks about "Widget". The phrase is placed after "whether
    // it", and the company gives "Vendor Ltd's products" in the subject.
    PreviewExample letter = BuildPreviewExample(quick, Profile(QStringLiteral("Vendor Ltd")), QString(),
                                                QStringLiteral("will make my husband more romantic"));
    EXPECT_EQ(letter.Sender.Address, customer.Address);
    EXPECT_EQ(letter.To, QStringLiteral("Sam Seller <sales@vendor.example>"));
    EXPECT_EQ(letter.Subject, QStringLiteral("Inquiry about Vendor Ltd's products"));
    EXPECT_FALSE(letter.WebForm);
    EXPECT_EQ(letter.Body,
              QStringLiteral("Hi\r\n\r\nI read about your products on your Web Site.  I am particularly interested in "
                             "learning more about Widget.  Can you tell me how much it costs and whether it will make "
                             "my husband more romantic.\r\n\r\nPlease respond as soon as possible.\r\n\r\n\r\nRegards"
                             "\r\n\r\n") +
                  PreviewSampleFirstName());
    // The opposite case: without a company the subject falls back to "your products", the site is
    // added after "Web Site", and the given product replaces "Widget".
    letter = BuildPreviewExample(quick, Profile(QString(), QStringLiteral("www.vendor.example")),
                                 QStringLiteral("Gizmo"), QStringLiteral("x"));
    EXPECT_EQ(letter.Subject, QStringLiteral("Inquiry about your products"));
    EXPECT_TRUE(letter.Body.contains(QStringLiteral("on your Web Site, www.vendor.example.  ")));
    EXPECT_TRUE(letter.Body.contains(QStringLiteral("more about Gizmo.")));
    EXPECT_EQ(PreviewPhrases().size(), 16);

    // A web form: the form's lines, the customer in the address and name
    // fields (compared without case), an empty name skipped.
    PreviewContext form = WebForm();
    form.WebFormSubject = QStringLiteral("Contact form");
    const PreviewExample submission = BuildPreviewExample(form, Profile(QString(), QStringLiteral("www.vendor.example")),
                                                          QString(), QString());
    EXPECT_TRUE(submission.WebForm);
    EXPECT_EQ(submission.Sender.Name, QStringLiteral("Web Submission"));
    EXPECT_EQ(submission.Sender.Address, QStringLiteral("postmaster@Vendor.example"));
    EXPECT_EQ(submission.Subject, QStringLiteral("Contact form"));
    // Four field names give three lines. A field that is neither the name nor the address is
    // filled with "EXAMPLE" and its own name in capitals, so "Comments" becomes "EXAMPLE
    // COMMENTS".
    EXPECT_EQ(submission.Body, QStringLiteral("Web Form Submission from www.vendor.example:\r\n\r\nName: ") +
                                   customer.Name + QStringLiteral("\r\nEmail: ") + customer.Address +
                                   QStringLiteral("\r\nComments: EXAMPLE COMMENTS\r\n"));
    // Without an address field the customer writes the form himself.
    form.EmailField.clear();
    EXPECT_EQ(BuildPreviewExample(form, Profile(), QString(), QString()).Sender.Address, customer.Address);
}

TEST(PreviewMessage, TheReplyGoesToTheFormsAddressOrTheExamplesSender)
{
    TestAppServices services;
    const SmtpAddress ann{QStringLiteral("Ann Lee"), QStringLiteral("ann@customer.example")};
    // Every case below gets this same text and the same sender, so only the context can make the
    // results differ.
    const QString form = QStringLiteral("Web Form Submission:\r\n\r\nName: Bo Chen\r\nEmail: bo@chen.example\r\n");
    struct Case {
        const char *what;
        PreviewContext context;
        QString to;
        bool toSender;
    };
    // Not marked as a web form: the reply goes to Ann although the text reads like a submission,
    // because the context decides and not the text.
    PreviewContext plain;
    PreviewContext noNameField = WebForm();
    noNameField.FullNameField.clear();
    PreviewContext missingField = WebForm();
    // The text has no "Address" line. The result is an empty recipient and not Ann, so a reply
    // never goes to the form's technical sender by mistake.
    missingField.EmailField = QStringLiteral("Address");
    PreviewContext formWithoutAddress = WebForm();
    formWithoutAddress.EmailField.clear();
    const Case cases[] = {
        {"an ordinary text answers the sender", plain, QStringLiteral("Ann Lee <ann@customer.example>"), true},
        {"a form answers its fields", WebForm(), QStringLiteral("Bo Chen <bo@chen.example>"), false},
        {"a form without a name field", noNameField, QStringLiteral("bo@chen.example"), false},
        {"a form field that is missing: no address", missingField, QString(), false},
        {"a form without an address field answers the sender", formWithoutAddress,
         QStringLiteral("Ann Lee <ann@customer.example>"), true},
    };
    for (const Case &c : cases) {
        const PreviewRecipient r = PreviewReplyRecipient(c.context, form, ann);
        // True even where the address is empty: the To box is then emptied and does not keep an
        // earlier recipient.
        EXPECT_TRUE(r.SetTo) << c.what;
        EXPECT_EQ(r.To, c.to) << c.what;
        EXPECT_EQ(r.ToExampleSender, c.toSender) << c.what;
    }

    // The subject: a response's template filled, otherwise a reply's.
    PreviewContext response;
    response.Subject = QStringLiteral("About %MESSAGE_SUBJECT%");
    auto fill = [](const QString &text) { return text.toUpper(); };
    EXPECT_EQ(PreviewSubject(response, QStringLiteral("x"), fill), QStringLiteral("ABOUT %MESSAGE_SUBJECT%"));
    PreviewContext quick;
    quick.Kind = PreviewKind::QuickText;
    // An existing "Re:" is replaced and not doubled, so both subjects end as "RE: Question". The
    // capitals stop at the prefix, which shows that the filling is not applied here.
    EXPECT_EQ(PreviewSubject(quick, QStringLiteral("Re: Question"), fill), QStringLiteral("RE: Question"));
    EXPECT_EQ(PreviewSubject(quick, QStringLiteral("Question"), fill), QStringLiteral("RE: Question"));
    EXPECT_EQ(PreviewHeading(PreviewKind::Signature), QStringLiteral("Preview Signature"));
}
