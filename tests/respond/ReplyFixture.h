#pragma once
// A database with profiles, products, responses, contacts and an Inbox
// message, the record routines and the field engine installed, and a plain
// double of the composer's controls for the reply logic.
#include "DataModuleFixture.h"
#include "FixedClock.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "data/AttachmentSets.h"
#include "data/MessageRecords.h"
#include "fields/Bayes.h"
#include "fields/ResponseSuggestion.h"
#include "fields/CustomFields.h"
#include "fields/Responses.h"
#include "platform/Errors.h"
#include "platform/Table.h"
#include "records/RecordDialogs.h"
#include "ScopedService.h"
#include "ScriptedRecordDialogs.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "respond/ComposerView.h"
#include "respond/RecipientLists.h"
#include "respond/ReplyMerge.h"
#include "settings/LiveSettings.h"

#include <QFile>

// The composer's controls as plain values.
class FakeComposerView : public ComposerView {
public:
    int mode = 1;
    Table *source = nullptr;
    qint64 messageIndex = -1;
    qint64 outboxIndex = -1;
    bool hasOriginal = true;
    OutgoingMessage original;
    SmtpAddress originalSender;
    QStringList originalTo, originalCc, originalAttachments;
    double originalDate = 0;
    qint64 originalInternalId = 0;
    int originalFlag = 0;
    QString originalHeader;
    BayesTokenDocument bayes;
    QList<bool> movedOn;   // the advance flag of each MessageProcessedMoveToNext

    int profile = -1;
    QStringList products;
    bool productsUsed = false;

    bool html = false;
    bool modified = false;
    QString plainText;   // the plain editor's text
    QString htmlBody;    // the HTML editor's body
    QString charSet;
    QString basePath;
    int htmlBodiesSet = 0, plainBodiesSet = 0;
    bool spellingFinishes = true;

    QString subject, to, cc, bcc;
    SmtpAddress sender;
    bool urgent = false;
    QStringList attachments;

    int Mode() const override { return mode; }
    Table *SourceTable() const override { return source; }
    qint64 MessageIndex() const override { return messageIndex; }
    qint64 OutboxIndex() const override { return outboxIndex; }
    bool HasOriginal() const override { return hasOriginal; }
    OutgoingMessage Original() const override { return original; }
    SmtpAddress OriginalSender() const override { return originalSender; }
    QStringList OriginalTo() const override { return originalTo; }
    QStringList OriginalCc() const override { return originalCc; }
    QStringList OriginalAttachments() const override { return originalAttachments; }
    double OriginalDate() const override { return originalDate; }
    qint64 OriginalInternalMessageID() const override { return originalInternalId; }
    int OriginalFlag() const override { return originalFlag; }
    QString OriginalHeader() const override { return originalHeader; }
    BayesTokenDocument &BayesDocument() override { return bayes; }
    void MessageProcessedMoveToNext(bool advance) override { movedOn.append(advance); }

    int ProfileIndex() const override { return profile; }
    QStringList ProductIndexes() const override { return products; }
    bool ProductsUsed() const override { return productsUsed; }

    bool EditorHTML() const override { return html; }
    void SetEditorHTML(bool value) override { html = value; }
    bool EditorModified() const override { return modified; }
    void SetEditorModified(bool value) override { modified = value; }
    QString EditorPlainText() const override { return plainText; }
    bool EditorHasBody() override { return html ? !htmlBody.isEmpty() : !plainText.isEmpty(); }
    QString EditorBody() override { return html ? htmlBody : plainText; }
    QString EditorPlainBody() override { return html ? QStringLiteral("plain of html") : plainText; }
    QString EditorCharSet() const override { return charSet; }
    QString EditorBasePath() override { return basePath; }
    void SetHTMLBody(const QString &value) override
    {
        html = true;
        htmlBody = value;
        ++htmlBodiesSet;
    }
    void SetPlainBody(const QString &value) override
    {
        html = false;
        plainText = value;
        ++plainBodiesSet;
    }
    void PlaceCursorAtStartMarker() override {}
    bool CheckSpelling() override { return spellingFinishes; }

    QString Subject() const override { return subject; }
    void SetSubject(const QString &value) override { subject = value; }
    QString ToText() const override { return to; }
    void SetToText(const QString &value) override { to = value; }
    void AddRecipients(int kind, const QStringList &addresses, bool skipIgnored) override
    {
        QString &field = kind == 1 ? cc : kind == 2 ? bcc : to;
        field = AppendRecipients(field, addresses, skipIgnored);
    }
    SmtpAddress SenderAddress() const override { return sender; }
    void SetSenderAddress(const SmtpAddress &value) override { sender = value; }
    bool ValidateRecipients(QStringList &toList, QStringList &ccList, QStringList &bccList) override
    {
        return ValidateRecipientFields(to, cc, bcc, toList, ccList, bccList);
    }
    bool Urgent() const override { return urgent; }
    QStringList Attachments() const override { return attachments; }
    void ClearAttachments() override { attachments.clear(); }
    void AddAttachments(const QStringList &files) override
    {
        for (const QString &f : files)
            if (!attachments.contains(f))
                attachments.append(f);
    }
    void UpdateSendingItems() override { ++sendingItemsUpdates; }
    int sendingItemsUpdates = 0;
};

class ReplyTest : public DataModuleFixture {
protected:
    // Tuesday 12 March 2024, 2:07:09 pm.
    FixedClock clock{2024, 3, 12, 14, 7, 9};
    FakeComposerView view;
    // The record windows: cancelled unless a test scripts them.
    ScriptedRecordDialogs dialogs;
    ScopedService<RecordDialogs> dialogsService{&ProgramServices::recordDialogs, &dialogs};

    void BeforeOpen() override
    {
        Options().GuessCountry = false;
        Options().DefaultProfile.clear();
        Options().DefaultEmailAddress = MakeSmtpAddress(QStringLiteral("support@vendor.example"), QStringLiteral("Support Desk"));
        Options().SendMethod = smSMTP;
        Options().AddSalutationAndSignatureIfNotDefined = false;
        Options().chkIncludeCcRecips = false;
        Options().chkIncludeToRecips = false;
        Options().chkContactsForResponses = true;
        Options().chkContactsForRecipients = false;
        Options().cmbMessageFormat = mfSameOrHTML;
        Options().SendAddresses.clear();
        Options().ReplyHeaderText = QStringList{QStringLiteral("On %MESSAGE_LONG_DATE%, %MESSAGE_SENDER_FULL_NAME% wrote:")};
        Options().ReplyHeaderHTML = QStringList{QStringLiteral("<B>%MESSAGE_SENDER_FULL_NAME%</B> wrote:")};
        ContactCustomFieldNames.clear();
        ProductCustomFieldNames.clear();
        ProfileCustomFieldNames.clear();
    }
    void OpenModule() override { ASSERT_TRUE(dm->OpenAtStart()); }

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        ResetProfileCache();
        ResetProductCache();
        ResetResponseNameCache();
        InitBayesGlobals(*dm);
        lifecycle.FreeBayes = [] { FreeAllBayesDBs(); };
        // Only our own rows.
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM History"));
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Outbox"));
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Contacts"));
        for (Table *t : dm->AllTables())
            if (t->Active())
                t->Refresh();
        ProfileRecord profile;
        profile.Sender = MakeSmtpAddress(QStringLiteral("sales@vendor.example"), QStringLiteral("Sam Seller"));
        profile.Signature = QStringLiteral("Sam Seller\r\nVendor Sales");
        profileIndex = SaveProfile(true, -1, QStringLiteral("Sales"), false, true, nullptr, nullptr, profile,
                                   QStringLiteral("Sales desk"));
        productIndex = SaveProduct(true, -1, QStringLiteral("Gizmo"), false, nullptr, nullptr, QString(),
                                   QStringLiteral("www.gizmo.example"), QStringLiteral("The gizmo"));
        view.profile = profileIndex;
        view.sender = profile.Sender;
        prompter.clear();
    }

    void TearDown() override
    {
        FreeAllBayesDBs();
        DataModuleFixture::TearDown();
    }

    int profileIndex = -1;
    int productIndex = -1;

    struct ResponseSpec {
        explicit ResponseSpec(const QString &n) : name(n) {}
        QString name;
        int type = 0;
        int plainType = 2, htmlType = 2;
        QString plainBody, plainSubject, htmlBody, htmlSubject;
        bool append = false;
        QStringList attachments;
        QString webEmail, webName, delimiter;
        QStringList webFields;
    };
    int AddResponse(const ResponseSpec &r)
    {
        ResponseMessage plain, html;
        SetResponseMessage(plain, r.plainBody, r.plainSubject, r.plainType);
        SetResponseMessage(html, r.htmlBody, r.htmlSubject, r.htmlType);
        const int index = SaveResponse(true, -1, r.type, r.name, QStringLiteral("About ") + r.name, PersonalizationField(), plain,
                                       html, r.append, &r.attachments, &r.webFields, r.delimiter, r.webEmail,
                                       r.webName, QString(), QString(), QString(), nullptr, 0, 0, false);
        EXPECT_GT(index, 0) << r.name.toStdString();
        return index;
    }

    // An Inbox message from Ann Lee; its Index, and the view set up to answer it.
    qint64 AddInboxMessage(const QString &subject, const QString &body, bool html = false)
    {
        OutgoingMessage m = MakeOutgoingMessage(subject, body, html ? QStringLiteral("Plain of ") + subject : body, html,
                                   QString(), false);
        const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("ann@customer.example"), QStringLiteral("Ann Lee"));
        EXPECT_TRUE(AddMessageToInbox(QStringLiteral("3/10/2024 9:30:00 AM"),
                                      QStringList{QStringLiteral("sales@vendor.example")}, QStringList(), QString(),
                                      profileIndex, false, false, QString(), false, QStringList(), m, sender));
        const qint64 index =
            dm->DBVdr().SelectValue(QStringLiteral("SELECT MAX(\"Index\") FROM Inbox"), {}, -1).toLongLong();
        dm->tblInbox->Refresh();
        EXPECT_TRUE(dm->LocateMessageByIndex(dm->tblInbox, index, true, false));
        view.mode = 1;
        view.source = dm->tblInbox;
        view.messageIndex = index;
        view.hasOriginal = true;
        view.original = m;
        view.originalSender = sender;
        view.originalTo = QStringList{QStringLiteral("sales@vendor.example")};
        view.originalDate = dm->tblInbox->FieldByName(FieldNames::Message::Date).AsDateTime();
        view.originalInternalId = dm->tblInbox->FieldByName(FieldNames::Message::InternalMessageID).AsInteger();
        view.bayes.AddMessage(subject, OutgoingMessagePlainText(m));
        return index;
    }

    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};
