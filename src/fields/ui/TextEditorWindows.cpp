/*
 * Gathers the arguments of the body editor and the preview into one context object and passes it
 * to Services().textEditorWindows, which runs the windows. The Edit functions go through
 * RunBodyEditor(), which fixes the body type and brings the edited text and attachments back to
 * the caller. The Preview functions fill a PreviewContext with a Kind and go through
 * ShowPreview(); they return nothing.
 */
#include "fields/ui/BodyEditorDialog.h"
#include "fields/ui/PreviewDialog.h"
#include "platform/ProgramServices.h"

namespace {
// The context is taken by value, so what the editor changes in it stays in this copy, apart from
// the attachments copied back below. The text is passed on by reference and is changed by
// EditBody() itself. A null attachments means that this kind of text has no list to return.
bool RunBodyEditor(BodyEditMode mode, bool html, const QString &caption, QString &text, BodyEditorContext context,
                   QStringList *attachments, QWidget *parent)
{
    context.Mode = mode;
    // A response is loaded as a whole document, the other texts as fragments.
    context.Type = !html ? BodyType::PlainText
                         : mode == BodyEditMode::Response ? BodyType::HtmlDocument : BodyType::HtmlFragment;
    context.Caption = caption;
    if (attachments)
        context.Attachments = *attachments;
    // Leaving here, before the copy back, keeps the caller's attachment list unchanged when the
    // user does not save.
    if (!Services().textEditorWindows->EditBody(context, text, parent))
        return false;
    if (attachments)
        *attachments = context.Attachments;
    return true;
}
} // namespace

bool EditResponseBody(bool html, const QString &caption, QString &text, const QString &subject,
                      QStringList &attachments, bool webFormReply, const QStringList &webFormFields,
                      const QString &webFormDelimiter, const QString &replyAddressSource,
                      const QString &replyNameSource, const QString &webFormSubject, QWidget *parent)
{
    BodyEditorContext context;
    context.Subject = subject;
    context.WebFormReply = webFormReply;
    context.WebFormFields = webFormFields;
    context.WebFormDelimiter = webFormDelimiter;
    context.ReplyAddressSource = replyAddressSource;
    context.ReplyNameSource = replyNameSource;
    context.WebFormSubject = webFormSubject;
    // The attachments go in as a pointer, not through the context: RunBodyEditor() copies them in
    // before the editor runs and out after a save.
    return RunBodyEditor(BodyEditMode::Response, html, caption, text, context, &attachments, parent);
}

bool EditQuickTextBody(bool html, const QString &caption, QString &text, QStringList &attachments, QWidget *parent)
{
    // The empty context leaves the subject, web form and sender members at their defaults; a quick
    // text supplies only its body and attachments.
    return RunBodyEditor(BodyEditMode::QuickText, html, caption, text, {}, &attachments, parent);
}

bool EditProfileSignature(bool html, const QString &caption, QString &text, const SmtpAddress &sender,
                          const QString &company, const QString &webSite, QWidget *parent)
{
    // Sender, company and web site are the profile's values that a signature can refer to. The
    // nullptr below says that a signature carries no attachments.
    BodyEditorContext context;
    context.Sender = sender;
    context.Company = company;
    context.WebSite = webSite;
    return RunBodyEditor(BodyEditMode::Signature, html, caption, text, context, nullptr, parent);
}

bool EditSnippetText(bool html, const QString &caption, QString &text, QWidget *parent)
{
    return RunBodyEditor(BodyEditMode::Snippet, html, caption, text, {}, nullptr, parent);
}

void ShowPreview(const PreviewContext &context, QWidget *parent)
{
    Services().textEditorWindows->ShowPreview(context, parent);
}

void PreviewResponse(bool html, const QString &text, const QString &subject, const QStringList &attachments,
                     bool isWebForm, const QStringList &webFormFields, const QString &delimiter,
                     const QString &emailField, const QString &fullNameField, const QString &webFormSubject,
                     QWidget *parent)
{
    // The members that belong to other kinds, here the sender, company and web site, keep the
    // defaults of PreviewContext; the functions below do likewise with the members they do not
    // set.
    PreviewContext context;
    context.Kind = PreviewKind::Response;
    context.HTML = html;
    context.Text = text;
    context.Subject = subject;
    context.Attachments = attachments;
    context.IsWebForm = isWebForm;
    context.WebFormFields = webFormFields;
    context.Delimiter = delimiter;
    context.EmailField = emailField;
    context.FullNameField = fullNameField;
    context.WebFormSubject = webFormSubject;
    ShowPreview(context, parent);
}

void PreviewQuickText(bool html, const QString &text, const QStringList &attachments, QWidget *parent)
{
    PreviewContext context;
    context.Kind = PreviewKind::QuickText;
    context.HTML = html;
    context.Text = text;
    context.Attachments = attachments;
    ShowPreview(context, parent);
}

void PreviewProfileSignature(bool html, const QString &text, const SmtpAddress &sender, const QString &company,
                             const QString &webSite, QWidget *parent)
{
    PreviewContext context;
    context.Kind = PreviewKind::Signature;
    context.HTML = html;
    context.Text = text;
    context.Sender = sender;
    context.Company = company;
    context.WebSite = webSite;
    ShowPreview(context, parent);
}

void PreviewSnippet(bool html, const QString &text, QWidget *parent)
{
    PreviewContext context;
    // A snippet is previewed under the kind Text, although its editor mode is called Snippet.
    context.Kind = PreviewKind::Text;
    context.HTML = html;
    context.Text = text;
    ShowPreview(context, parent);
}
