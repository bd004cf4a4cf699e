#pragma once
// What the body editor and the preview window are opened with: the text's
// kind and format and, for a response, its subject, attachments and web-form
// details; for a signature, the profile's sender, company and web site.
#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>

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
