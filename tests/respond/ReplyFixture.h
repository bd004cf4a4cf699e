/*
 * Holds the set-up shared by the reply tests: fixed options, one profile, one product and helpers
 * that store responses, messages and files. A test stores a response with AddResponse and a
 * message with AddInboxMessage, which also fills the view from that message. It then gives the
 * view to a ReplyComposer, merges the response and reads the result back from the view. The view
 * stands for the user too, since tests edit its text, subject and attachments between merges.
 * Options and database rows are shared state, so set-up brings both to known values first.
 */
#pragma once
// A database with profiles, products, responses, contacts and an Inbox
// message, the record routines and the field engine installed, and a plain
// double of the composer's controls for the reply logic.
#include "DataModuleFixture.h"
#include "FakeComposerView.h"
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
#include "respond/ReplyMerge.h"
#include "settings/LiveSettings.h"

#include <QFile>

class ReplyTest : public DataModuleFixture {
protected:
    // Tuesday 12 March 2024, 2:07:09 pm.
    FixedClock clock{2024, 3, 12, 14, 7, 9};
    FakeComposerView view;
    // The record windows: cancelled unless a test scripts them.
    ScriptedRecordDialogs dialogs;
    // Declared after dialogs because it takes its address; members are destroyed in reverse order,
    // so this goes first and never outlives what it points to.
    ScopedService<RecordDialogs> dialogsService{&ProgramServices::recordDialogs, &dialogs};

    // Gives the options replies depend on a known value; tests then change single options
    // themselves.
    void BeforeOpen() override
    {
        Options().GuessCountry = false;
        Options().DefaultProfile.clear();
        Options().DefaultEmailAddress = MakeSmtpAddress(QStringLiteral("support@vendor.example"), QStringLiteral("Support Desk"));
        Options().SendMethod = smSMTP;
        // Tests compare whole bodies, such as "Hello Ann Lee", so nothing may be added around the
        // response's text.
        Options().AddSalutationAndSignatureIfNotDefined = false;
        // With both switches off, To holds just the person answered unless a test turns one on.
        Options().chkIncludeCcRecips = false;
        Options().chkIncludeToRecips = false;
        Options().chkContactsForResponses = true;
        Options().chkContactsForRecipients = false;
        // With this option a plain original is answered in plain text, which is what
        // AddInboxMessage stores unless asked for HTML.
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
        // Must come first: the steps below use dm.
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
        // The rows were deleted by SQL, past the table objects, so the open tables are read again;
        // closed ones are skipped.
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
        // Drops anything asked during set-up, so a test can compare the complete list of messages.
        prompter.clear();
    }

    void TearDown() override
    {
        // Undoes InitBayesGlobals before the base fixture's own tear-down, the reverse of the
        // order in SetUp.
        FreeAllBayesDBs();
        DataModuleFixture::TearDown();
    }

    int profileIndex = -1;
    int productIndex = -1;

    // What a test wants stored. Type 1 is a web-form response. For the two body types, 0 means no
    // such body, 1 means it is made from the other format and 2 means it has its own.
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
    // Stores the response and returns its Index, which SetReplyToResponse takes. A failed save is
    // reported by name, but the test goes on.
    int AddResponse(const ResponseSpec &r)
    {
        ResponseMessage plain, html;
        SetResponseMessage(plain, r.plainBody, r.plainSubject, r.plainType);
        SetResponseMessage(html, r.htmlBody, r.htmlSubject, r.htmlType);
        // The two lists are passed by pointer to the caller's spec, which outlives this call.
        const int index = SaveResponse({.Type = r.type,
                                        .Name = r.name,
                                        .Description = QStringLiteral("About ") + r.name,
                                        .Plain = plain,
                                        .HTML = html,
                                        .AppendOriginalMessage = r.append,
                                        .Attachments = &r.attachments,
                                        .WebFormFields = &r.webFields,
                                        .WebFormDelimiter = r.delimiter,
                                        .WebFormEmail = r.webEmail,
                                        .WebFormFullName = r.webName});
        EXPECT_GT(index, 0) << r.name.toStdString();
        return index;
    }

    // An Inbox message from Ann Lee (with those Cc recipients and that header
    // block); its Index, and the view set up to answer it.
    qint64 AddInboxMessage(const QString &subject, const QString &body, bool html = false,
                           const QStringList &cc = {}, const QString &header = {})
    {
        // An HTML message gets the plain text "Plain of " and its subject, so the two versions can
        // be told apart; a plain one uses its body for both.
        OutgoingMessage m = MakeOutgoingMessage(subject, body, html ? QStringLiteral("Plain of ") + subject : body, html,
                                   QString(), false);
        const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("ann@customer.example"), QStringLiteral("Ann Lee"));
        EXPECT_TRUE(AddMessageToInbox({.DateText = QStringLiteral("3/10/2024 9:30:00 AM"),
                                       .To = QStringList{QStringLiteral("sales@vendor.example")},
                                       .Cc = cc,
                                       .Header = header,
                                       .Profile = profileIndex,
                                       .Message = m,
                                       .Sender = sender}));
        // The highest Index is taken as the row just added, so older messages may stay in the
        // Inbox.
        const qint64 index =
            dm->DBVdr().SelectValue(QStringLiteral("SELECT MAX(\"Index\") FROM Inbox"), {}, -1).toLongLong();
        dm->tblInbox->Refresh();
        EXPECT_TRUE(dm->LocateMessageByIndex(dm->tblInbox, index, true, false));
        // Works on the current row of tblInbox, so the new message has to be located before this.
        view.AnswerCurrent(*dm->tblInbox, m, sender, QStringList{QStringLiteral("sales@vendor.example")});
        view.originalCc = cc;
        view.originalHeader = header;
        view.bayes.AddMessage(subject, OutgoingMessagePlainText(m));
        return index;
    }

    // Returns the full path in the test's directory. QFile closes when it goes out of scope, so
    // the bytes are written before the caller uses the path.
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};
