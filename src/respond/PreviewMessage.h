#pragma once
// The example customer message of the preview window and the rules by which
// the preview answers it: who the reply goes to and whose name the fields
// take as the sender's.
#include "fields/FieldSources.h"
#include "fields/TextEditorContexts.h"
#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>
#include <functional>

// The customer who writes the example message.
SmtpAddress PreviewSampleCustomer();
QString PreviewSampleFirstName();
// What the example customer may ask a product to do, one picked at random.
const QStringList &PreviewPhrases();

// The message the preview starts from. Body is plain text; for a web-form
// text it is the form's submission, otherwise a letter of the customer.
struct PreviewExample {
    SmtpAddress Sender;
    QString To;
    QString Subject;
    QString Body;
    bool WebForm = false;
};

// Builds the example for the text and the profile. ProductName names the
// product asked about ("Widget" when empty); Phrase what it should do.
PreviewExample BuildPreviewExample(const PreviewContext &Context, const ProfileRecord &Profile,
                                   const QString &ProductName, const QString &Phrase);

// Where the preview's reply goes and who its fields take as the sender.
struct PreviewRecipient {
    QString Address;
    QString Name;
    // The preview's To; empty when the reply address was not worked out.
    QString To;
    bool SetTo = false;
    // The reply goes to the example's sender (so the example's other
    // recipients may be copied too).
    bool ToExampleSender = false;
};

// A web-form text reads the address (and name) from the example body by the
// form's field names; any other text answers the example's sender.
PreviewRecipient PreviewReplyRecipient(const PreviewContext &Context, const QString &ExamplePlainBody,
                                       const SmtpAddress &ExampleSender);

// The preview's subject: a response's subject template filled in, any other
// text "RE: " + the example's subject. Fill fills a text as plain text.
QString PreviewSubject(const PreviewContext &Context, const QString &ExampleSubject,
                       const std::function<QString(const QString &)> &Fill);

// The preview's caption and heading for the kind.
QString PreviewHeading(PreviewKind Kind);
