#pragma once
// The reply being composed in the respond window, without its widgets: the
// state of the last merge, filling a text's fields for this reply, merging a
// stored response into the composer, and queuing the reply in the Outbox
// with its side effects (ReplyQueue.cpp).
//
// A merge works everything out first (format, body, subject, files) and only
// then touches the editor and the attachment list, so that a user who keeps
// the text they typed keeps their attachments too.
#include "fields/Responses.h"
#include "respond/ComposerView.h"
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>

// A stored response as the composer merges it.
struct MergeResponse {
    int Index = -1;
    int Type = 0;   // 1: a web-form response
    QString WebFormEmail;
    QString WebFormFullName;
    QString WebFormDelimiter;   // "Tab" read as the tab character
    QStringList WebFormFields;
    ResponseMessage Plain;
    ResponseMessage HTML;
    bool AppendOriginalMessage = false;
    QStringList Attachments;
};

// Reads the response with that Index; false when there is none.
bool LoadMergeResponse(int Index, MergeResponse &Response);
// The format a merge aims at before the response's own formats are looked at:
// keepFormat keeps the editor's; else the option (0/1 the original's format
// when there is one, else HTML exactly for 1; 2 plain; 3 HTML).
bool ChooseMergeFormat(bool KeepFormat, bool EditorHTML, int MessageFormat, bool HasOriginal, bool OriginalHTML);
// A response without a body of the wanted format is merged in the other one.
bool ApplyBodyTypeCheck(bool WantHTML, int HTMLBodyType, int PlainBodyType);

// What a merge did.
enum MergeOutcome {
    moNothing,    // no response selected, or the one merged already
    moMatched,    // the composer shows this response's text already
    moDeclined,   // the user kept the text they modified (the response stays chosen)
    moApplied,    // body, subject and attachments replaced
};

class ReplyComposer {
public:
    explicit ReplyComposer(ComposerView &view);

    // ---- the state of the merge ----
    int LastAppliedResponse = -1;          // -1 forces the next merge
    QString LastTo = QStringLiteral("-");
    QString LastSubject = QStringLiteral("-");
    QString LastBody = QStringLiteral("-"); // "plain" after a plain merge
    SmtpAddress ReplyAddress;
    QString ReplyFirstName, ReplyLastName;
    QStringList WebFormFields;
    QString WebFormDelimiter;
    QStringList TrueAttachments;
    QStringList EmbeddedImages;
    bool Sent = false;
    // The mail account folder chosen for the original during the last Send.
    QString OriginalMoveFolder;

    // Forget the last merge (a newly loaded message).
    void ResetMergeState();

    // ---- fields ----
    // The text with its fields filled for this reply; the files that fields
    // ask to attach are appended to Files when given.
    QString PersonalizeText(const QString &Text, bool IsHTML, bool IsShortText, QStringList *Files);
    // The original quoted below a reply (header filled in).
    QString QuoteOriginal(bool HTML);

    // ---- merging ----
    // Merges the response with that Index (-1: none selected). Raises
    // "Unable to locate the selected response" when it is missing.
    MergeOutcome SetReplyToResponse(int ResponseIndex, bool KeepFormat);
    // True at once when the editor is not modified; otherwise asks
    // "You have modified this message.  Are you sure you want to <Action>?".
    bool ConfirmDiscardChanges(const QString &Action);

    // ---- texts for new items ----
    // The text offered for a new response or quick text: SelectedText, or
    // with Strip and a selection under 3 characters the plain body without
    // the salutation's lines above it and the signature (or quote) below.
    QString GetTextForNewItem(const QString &SelectedText, const QString &PlainBody, bool Strip);

    // ---- the spell checker's word check ----
    // CheckType 2 corrected, 3 denied, 22 typed live: the reply's own first
    // and last names are accepted (0). For 22, a word mapping to an AutoText
    // field or quick text becomes its text (Replacement) and 2 is given.
    int WordCheck(const QString &Word, int CheckType, QString &Replacement);

    // ---- queuing (ReplyQueue.cpp) ----
    // The whole Send command; true when the reply was queued.
    bool Send(int ResponseIndex);
    bool CheckSenderBodySubject();
    // Every file the reply carries exists; tells the user of the first missing one.
    bool CheckAttachmentFilesExist();
    bool SaveMessageTask(int ResponseIndex, const QStringList &To, const QStringList &Cc, const QStringList &Bcc);
    // Fills TrueAttachments from the attachment list and the images the body
    // uses (HtmlBody, or the editor's when empty); returns the text shown
    // for them (file lines and a summary, or "No Attachments").
    QString GetTrueAttachmentsList(const QString &HtmlBody = QString());
    QString GetMessageBody();
    QString GetPlainTextBody();
    OutgoingMessage BuildMessage(bool RewriteImages, bool CidReferences);

    ComposerView &View() { return m_view; }

private:
    ComposerView &m_view;
    QString m_lastStatusText;
};

// The summary line of the attachments: "3 Attachments (1 Embedded) , 2.1 KB".
QString AttachmentSummary(int Attachments, int Embedded, qint64 TotalSize);

// The text where the quoted original begins in an HTML reply: ": " + the
// original's date in long form (the reply header's "Sent: ..." line). The
// spelling check of a reply stops at the display line that holds it.
QString QuotedOriginalMarker(double OriginalDate);
