/*
 * Makes up an incoming message for a preview to answer and works out the recipient, subject and
 * heading shown with it. BuildPreviewExample writes the message, either a customer's letter or a
 * web form submission with one field per line. PreviewReplyRecipient reads the customer's address
 * and name back out of those lines, so both calls need the same field names and delimiter in the
 * PreviewContext. PreviewSubject then builds on the subject of the example. The functions keep no
 * state of their own, and the caller passes in the phrase that ends the letter's question.
 */
#include "respond/PreviewMessage.h"
#include "fields/FieldCatalogue.h"
#include "platform/Text.h"
#include "shared/MiscRoutines.h"

// This person is the sender of an ordinary example and also the one entered in the form fields, so
// the reply goes to the same customer either way.
SmtpAddress PreviewSampleCustomer()
{
    return SmtpAddress{QStringLiteral("Jamie Calloway"), QStringLiteral("jamie.calloway@example.com")};
}

// Signs the example letter. It is written out separately, so it has to be changed together with
// the full name above.
QString PreviewSampleFirstName() { return QStringLiteral("Jamie"); }

// Each phrase completes "whether it ..." in the example letter and is followed there by a full
// stop. A new one must therefore start with a verb such as "will" or "can" and have no closing
// stop.
const QStringList &PreviewPhrases()
{
    static const QStringList phrases{
        QStringLiteral("is suitable for degreasing the engine block on a '47 Chevy"),
        QStringLiteral("can be used for shucking Bluff oysters"),
        QStringLiteral("will help me bend the space-time continuum"),
        QStringLiteral("will reduce the fat content of donuts"),
        QStringLiteral("is suitable for making cranberry and swamprat wine"),
        QStringLiteral("can be used for crossing the Atlantic on a large block of polystyrene"),
        QStringLiteral("will make me more attractive to women (specifically, my wife's sister)"),
        QStringLiteral("is suitable for achieving a higher state of consciousness (without getting the munchies)"),
        QStringLiteral("can be used for managing the transportation system of my Tardis"),
        QStringLiteral("can bring my stuffed poodle back to life"),
        QStringLiteral("will promote my campaign to bring back the X Files"),
        QStringLiteral("can be used to change the expressions on people's faces in family photographs"),
        QStringLiteral("will make my husband more romantic"),
        QStringLiteral("will help me the Beatles back together"),
        QStringLiteral("can be used to cook a vegetarian-style Beef Wellington"),
        QStringLiteral("will help me grow prize-winning pumpkins in a window box"),
    };
    return phrases;
}

PreviewExample BuildPreviewExample(const PreviewContext &Context, const ProfileRecord &Profile,
                                   const QString &ProductName, const QString &Phrase)
{
    const SmtpAddress customer = PreviewSampleCustomer();
    PreviewExample example;
    example.WebForm = Context.IsWebForm;
    // A form with an email field is sent by the web site, and the customer's address stands only
    // in the body. Without such a field there is nothing to read back, so the customer is the
    // sender and the reply can still reach them.
    if (Context.IsWebForm && !Context.EmailField.isEmpty())
        example.Sender = SmtpAddress{QStringLiteral("Web Submission"),
                                     QStringLiteral("postmaster@") +
                                         ExtractEmailDomain(Profile.Sender.Address, true, true)};
    else
        example.Sender = customer;
    example.To = FormatSmtpAddress(Profile.Sender);
    // The form's own subject comes first, then one naming the company, then the general one, so
    // the example always has a subject.
    if (Context.IsWebForm && !Context.WebFormSubject.isEmpty())
        example.Subject = Context.WebFormSubject;
    else if (!Profile.Company.isEmpty())
        example.Subject = QStringLiteral("Inquiry about %1's products").arg(Profile.Company);
    else
        example.Subject = QStringLiteral("Inquiry about your products");

    if (Context.IsWebForm) {
        example.Body = (Profile.Website.isEmpty() ? QStringLiteral("Web Form Submission:")
                                                  : QStringLiteral("Web Form Submission from %1:").arg(Profile.Website)) +
                       CRLF + CRLF;
        // With the delimiter ": " a field "Color" gives the line "Color: EXAMPLE COLOR". Nameless
        // fields are left out, which also keeps an unset EmailField or FullNameField from matching
        // one.
        for (const QString &name : Context.WebFormFields) {
            if (name.isEmpty())
                continue;
            QString value;
            // The email field is tested first, so if one field is set for both address and name,
            // it holds the address.
            if (SameText(name, Context.EmailField))
                value = customer.Address;
            else if (SameText(name, Context.FullNameField))
                value = customer.Name;
            else
                value = QStringLiteral("EXAMPLE ") + UpperCase(name);
            example.Body += name + Context.Delimiter + value + CRLF;
        }
        // A form submission ends here; ProductName and Phrase are used by the letter only.
        return example;
    }
    const QString site = Profile.Website.isEmpty() ? QStringLiteral("Web Site")
                                                   : QStringLiteral("Web Site, ") + Profile.Website;
    // The three values go in with a single arg call, so a "%2" inside a product name or website is
    // not taken for a placeholder. Without a product name the letter asks about a "Widget".
    example.Body = QStringLiteral("Hi") + CRLF + CRLF +
                   QStringLiteral("I read about your products on your %1.  I am particularly interested in learning "
                                  "more about %2.  Can you tell me how much it costs and whether it %3.")
                       .arg(site, ProductName.isEmpty() ? QStringLiteral("Widget") : ProductName, Phrase) +
                   CRLF + CRLF + QStringLiteral("Please respond as soon as possible.") + CRLF + CRLF + CRLF +
                   QStringLiteral("Regards") + CRLF + CRLF + PreviewSampleFirstName();
    return example;
}

PreviewRecipient PreviewReplyRecipient(const PreviewContext &Context, const QString &ExamplePlainBody,
                                       const SmtpAddress &ExampleSender)
{
    PreviewRecipient r;
    // Starts from the token for the sender of the message. Unless a form's email field replaces
    // it, the test further down recognizes it and puts the example sender in its place.
    r.Address = FieldNameToToken(QStringLiteral("MESSAGE_SENDER_FULL_EMAIL"));
    if (Context.IsWebForm && !Context.EmailField.isEmpty()) {
        r.Address = ReadMessageFieldFromText(Context.EmailField, Context.Delimiter, ExamplePlainBody, false);
        // Without a full name field the name stays empty and the recipient is formatted from the
        // address alone.
        if (!Context.FullNameField.isEmpty())
            r.Name = ReadMessageFieldFromText(Context.FullNameField, Context.Delimiter, ExamplePlainBody, false);
        r.To = FormatNameAddress(r.Address, r.Name);
        r.SetTo = true;
    }
    // This is a test of its own rather than an else, because the text read from a form field may
    // itself be one of the sender tokens. ToExampleSender tells the caller that this case applied.
    if (SameText(r.Address, FieldNameToToken(QStringLiteral("MESSAGE_SENDER_FULL_EMAIL"))) ||
        SameText(r.Address, FieldNameToToken(QStringLiteral("MESSAGE_SENDER_EMAIL")))) {
        r.Address = ExampleSender.Address;
        r.Name = ExampleSender.Name;
        r.To = FormatNameAddress(r.Address, r.Name);
        r.SetTo = true;
        r.ToExampleSender = true;
    }
    return r;
}

// Only a response brings a subject of its own, whose fields Fill replaces; Fill must be set then,
// as calling an empty std::function throws. The other kinds answer the example, so its subject
// gets "RE: " in front before the prefix is normalized, and Fill is not called.
QString PreviewSubject(const PreviewContext &Context, const QString &ExampleSubject,
                       const std::function<QString(const QString &)> &Fill)
{
    if (Context.Kind == PreviewKind::Response)
        return Fill(Context.Subject);
    return NormalizeSubjectPrefix(QStringLiteral("RE: ") + ExampleSubject);
}

QString PreviewHeading(PreviewKind Kind)
{
    // Without a default branch the compiler can warn when a new kind is not handled. Text leaves
    // the switch and shares the last return with values outside the enumeration.
    switch (Kind) {
    case PreviewKind::Response:
        return QStringLiteral("Preview Response");
    case PreviewKind::QuickText:
        return QStringLiteral("Preview Quick Text");
    case PreviewKind::Signature:
        return QStringLiteral("Preview Signature");
    case PreviewKind::Text:
        break;
    }
    return QStringLiteral("Preview Text");
}
