#pragma once
// The body editor ("Edit Text") and the preview window, as the editors of
// responses, quick texts, signatures and text snippets open them. Both
// windows are built on the message editor frame of the respond windows, which
// itself uses the field dialogs; so the windows answer through this service
// (set by the composition root) and the field windows never include them.
#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>

class QWidget;

// What the preview shows.
enum class PreviewKind : unsigned char { Response = 0, QuickText = 1, Signature = 2, Text = 3 };

// What the preview window holds while it is open.
struct PreviewContext {
    PreviewKind Kind = PreviewKind::Response;
    bool HTML = false;
    QString Text;
    QString Subject;
    QStringList Attachments;
    bool IsWebForm = false;
    QStringList WebFormFields;
    QString Delimiter;
    QString EmailField;
    QString FullNameField;
    QString WebFormSubject;
    SmtpAddress Sender;
    QString Company;
    QString WebSite;
};

// Which kind of text the body editor edits; START is offered for responses only.
enum class BodyEditMode : unsigned char { Response = 0, QuickText = 1, Signature = 2, Snippet = 3 };
// How the body editor loads and returns its text.
enum class BodyType : int { None = -1, PlainText = 0, HtmlDocument = 1, HtmlFragment = 2 };

// What the body editor holds besides the text; the preview gets it unchanged.
struct BodyEditorContext {
    BodyEditMode Mode = BodyEditMode::Response;
    BodyType Type = BodyType::None;
    QString Caption;
    QStringList Attachments;
    QString Subject;
    bool WebFormReply = false;
    QStringList WebFormFields;
    QString WebFormDelimiter;
    QString ReplyAddressSource;
    QString ReplyNameSource;
    QString WebFormSubject;
    SmtpAddress Sender;
    QString Company;
    QString WebSite;
};

class TextEditorWindows {
public:
    virtual ~TextEditorWindows() = default;
    // Runs the body editor modally; true when the user saved, Text then holds
    // the edited text and Context.Attachments the attachment list as the user
    // left it. Otherwise neither is changed.
    virtual bool EditBody(BodyEditorContext &Context, QString &Text, QWidget *Parent) = 0;
    // Runs the preview window modally.
    virtual void ShowPreview(const PreviewContext &Context, QWidget *Parent) = 0;
};
