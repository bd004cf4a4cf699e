// Merging a stored response into the reply.
#include "ReplyFixture.h"
#include "platform/DesktopFont.h"
#include "platform/Text.h"
#include "respond/EditorRoutines.h"
#include "respond/RecipientLists.h"

TEST(ReplyMergeFormat, OptionOriginalAndResponseDecide)
{
    // The inputs are set against each other so that reading the wrong one fails. In the first two
    // rows the option asks for the opposite of the editor's format; in the others the editor's
    // format is the opposite of the wanted result.
    struct Case {
        bool keep, editorHTML;
        int option;
        bool hasOriginal, originalHTML;
        bool wanted;
    } cases[] = {
        {true, true, mfAlwaysPlain, true, false, true},   // keeping the editor's format
        {true, false, mfAlwaysHTML, true, true, false},
        {false, true, mfAlwaysPlain, true, true, false},
        {false, false, mfAlwaysHTML, true, false, true},
        {false, false, mfSameOrPlain, true, true, true},  // the original's format
        {false, true, mfSameOrHTML, true, false, false},
        {false, false, mfSameOrHTML, false, false, true}, // no original: HTML exactly for 1
        {false, true, mfSameOrPlain, false, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseMergeFormat(c.keep, c.editorHTML, c.option, c.hasOriginal, c.originalHTML), c.wanted)
            << c.keep << c.editorHTML << c.option << c.hasOriginal << c.originalHTML;

    // A format the response does not have gives the other one.
    EXPECT_FALSE(ApplyBodyTypeCheck(true, 0, 2));
    // The second argument is the HTML type and the third the plain type. Here plain text is asked
    // for, but the plain type is 0, so the answer turns to HTML.
    EXPECT_TRUE(ApplyBodyTypeCheck(false, 2, 0));
    // Type 1 counts as present, because that body can be made from the other format; the wanted
    // format stays.
    EXPECT_TRUE(ApplyBodyTypeCheck(true, 1, 2));
    EXPECT_FALSE(ApplyBodyTypeCheck(false, 2, 1));
}

TEST(ReplyMergeFormat, TabDelimiterIsATab)
{
    // The name is matched without regard to case, while other delimiters come back unchanged.
    EXPECT_EQ(WebFormDelimiterText(QStringLiteral("Tab")), QStringLiteral("\t"));
    EXPECT_EQ(WebFormDelimiterText(QStringLiteral("TAB")), QStringLiteral("\t"));
    EXPECT_EQ(WebFormDelimiterText(QStringLiteral(":")), QStringLiteral(":"));
    EXPECT_EQ(WebFormDelimiterText(QStringLiteral("=")), QStringLiteral("="));
    // And back: the tab is shown and written by its name.
    EXPECT_EQ(WebFormDelimiterChoice(QStringLiteral("\t")), QStringLiteral("Tab"));
    EXPECT_EQ(WebFormDelimiterChoice(QStringLiteral(":")), QStringLiteral(":"));
    // No delimiter stays empty and is not turned into "Tab".
    EXPECT_EQ(WebFormDelimiterChoice(QString()), QString());
}

TEST_F(ReplyTest, ResponseFormatsWinOverTheOption)
{
    AddInboxMessage(QStringLiteral("Order question"), QStringLiteral("Where is my order?"));
    // One composer serves all the merges below. It remembers the last applied response, so the
    // steps use a newly stored response for every merge.
    ReplyComposer composer(view);

    // Only an HTML body: merged in HTML although plain text is asked for.
    Options().cmbMessageFormat = mfAlwaysPlain;
    ResponseSpec htmlOnly{QStringLiteral("Html only")};
    // Type 0 says there is no plain body, which overrides the mfAlwaysPlain option set above.
    htmlOnly.plainType = 0;
    htmlOnly.htmlBody = QStringLiteral("<HTML><BODY><P>Dear %MESSAGE_SENDER_FIRST_NAME%,</P></BODY></HTML>");
    htmlOnly.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    const int h = AddResponse(htmlOnly);
    EXPECT_EQ(composer.SetReplyToResponse(h, false), moApplied);
    EXPECT_TRUE(view.html);
    EXPECT_TRUE(view.htmlBody.contains(QStringLiteral("Dear Ann,"))) << view.htmlBody.toStdString();
    EXPECT_EQ(view.subject, QStringLiteral("RE: Order question"));
    // After an HTML merge LastBody holds the very HTML that was put in the view.
    EXPECT_EQ(composer.LastBody, view.htmlBody);

    // Only a plain body: plain text although HTML is asked for.
    Options().cmbMessageFormat = mfAlwaysHTML;
    ResponseSpec plainOnly{QStringLiteral("Plain only")};
    // The opposite case: no HTML body, so mfAlwaysHTML cannot be followed.
    plainOnly.htmlType = 0;
    plainOnly.plainBody = QStringLiteral("Hello %MESSAGE_SENDER_FULL_NAME%");
    plainOnly.plainSubject = QStringLiteral("Re: %MESSAGE_SUBJECT%");
    const int p = AddResponse(plainOnly);
    EXPECT_EQ(composer.SetReplyToResponse(p, false), moApplied);
    EXPECT_FALSE(view.html);
    EXPECT_EQ(view.plainText, QStringLiteral("Hello Ann Lee"));
    // After a plain merge LastBody holds the word "plain" and not the text, so tests of plain
    // replies look at view.plainText.
    EXPECT_EQ(composer.LastBody, QStringLiteral("plain"));

    // HTML wanted, HTML taken from the plain text: a document in the configured font.
    Options().UnformattedTextSetFontName = QStringLiteral("Verdana");
    ResponseSpec fromPlain{QStringLiteral("From plain")};
    // The HTML body is left empty and type 1 has it built from plainBody, with the fields filled
    // in and the line break turned into a BR tag.
    fromPlain.htmlType = 1;
    fromPlain.plainBody = QStringLiteral("Thanks %MESSAGE_SENDER_FIRST_NAME% & co\r\nSecond line");
    fromPlain.plainSubject = QStringLiteral("Thanks");
    const int f = AddResponse(fromPlain);
    EXPECT_EQ(composer.SetReplyToResponse(f, false), moApplied);
    EXPECT_TRUE(view.html);
    EXPECT_TRUE(view.htmlBody.contains(QStringLiteral("Verdana"))) << view.htmlBody.toStdString();
    EXPECT_TRUE(view.htmlBody.contains(QStringLiteral("Thanks Ann"))) << view.htmlBody.toStdString();
    EXPECT_TRUE(view.htmlBody.contains(QStringLiteral("<BR>"), Qt::CaseInsensitive));
    // The subject comes from the plain side as well; htmlSubject was never set.
    EXPECT_EQ(view.subject, QStringLiteral("Thanks"));
    // Without a size of its own the text has the desktop's normal size, in
    // points: never a size keyword that mail readers show at 8 points.
    EXPECT_TRUE(view.htmlBody.contains(QStringLiteral("font-size: %1pt;").arg(DesktopFontPointSize())))
        << view.htmlBody.toStdString();
    EXPECT_FALSE(view.htmlBody.contains(QStringLiteral("small"))) << view.htmlBody.toStdString();
    Options().UnformattedTextSetFontSize = 12;
    // Saved as a second response under another name. Merging the first one again would do nothing,
    // since it is the last applied, and the new size would not show.
    fromPlain.name = QStringLiteral("From plain, 12 points");
    EXPECT_EQ(composer.SetReplyToResponse(AddResponse(fromPlain), false), moApplied);
    EXPECT_TRUE(view.htmlBody.contains(QStringLiteral("font-size: 12pt;"))) << view.htmlBody.toStdString();
}

TEST_F(ReplyTest, TheReplyGoesToTheSenderOrTheWebFormAddress)
{
    // The body has one form field a line: the field's name, a tab, then its value. The message
    // itself still comes from Ann Lee, so the two possible recipients differ.
    AddInboxMessage(QStringLiteral("Web form"),
                    QStringLiteral("Name\tBob Smith\r\nEmail\tbob@web.example\r\nComment\tHello"));
    ReplyComposer composer(view);

    ResponseSpec plain{QStringLiteral("Plain")};
    plain.plainBody = QStringLiteral("Hi");
    plain.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    const int ordinary = AddResponse(plain);
    // Type 0 ignores the form in the body, so To is the message's sender.
    composer.SetReplyToResponse(ordinary, false);
    EXPECT_EQ(view.to, QStringLiteral("Ann Lee <ann@customer.example>"));
    EXPECT_EQ(composer.ReplyAddress.Address, QStringLiteral("ann@customer.example"));
    EXPECT_EQ(composer.ReplyFirstName, QStringLiteral("Ann"));

    // A web-form response with the "Tab" delimiter reads the form's fields.
    ResponseSpec web{QStringLiteral("Web")};
    web.type = 1;
    web.plainBody = QStringLiteral("Dear %MESSAGE_WEB_FORM_FIELD:Name%");
    web.plainSubject = QStringLiteral("Your form");
    web.webEmail = QStringLiteral("Email");
    web.webName = QStringLiteral("Name");
    web.delimiter = QStringLiteral("Tab");
    web.webFields = QStringList{QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Comment")};
    const int form = AddResponse(web);
    // The choice "Tab" is turned into the real character when the response is saved, so the merge
    // can split the lines with it directly.
    EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT WebFormDelimiter FROM Responses WHERE \"Index\"=?"), {form})
                  .toString(),
              QStringLiteral("\t"));
    composer.SetReplyToResponse(form, false);
    EXPECT_EQ(view.to, QStringLiteral("Bob Smith <bob@web.example>"));
    EXPECT_EQ(composer.WebFormDelimiter, QStringLiteral("\t"));
    EXPECT_EQ(composer.WebFormFields.size(), 3);
    // The field in the response's text is looked up in the same form: Name gives Bob Smith.
    EXPECT_EQ(view.plainText, QStringLiteral("Dear Bob Smith"));

    // A form field that is missing leaves the To edit without an address.
    ResponseSpec missing = web;
    missing.name = QStringLiteral("Web missing");
    // The form has "Email" but no "E-mail address". There is no falling back to Ann, the sender;
    // the address stays empty.
    missing.webEmail = QStringLiteral("E-mail address");
    missing.webName.clear();
    composer.SetReplyToResponse(AddResponse(missing), false);
    EXPECT_EQ(view.to, QString());
    EXPECT_EQ(composer.ReplyAddress.Address, QString());

    // Including the original's other recipients.
    Options().chkIncludeToRecips = true;
    view.originalTo = QStringList{QStringLiteral("sales@vendor.example"), QStringLiteral("boss@customer.example")};
    // The ordinary response was applied earlier, but another one has come since, so it is merged
    // again and not skipped.
    composer.SetReplyToResponse(ordinary, false);
    EXPECT_EQ(view.to, QStringLiteral("Ann Lee <ann@customer.example>,sales@vendor.example,boss@customer.example"));
}

// The reply goes to the addresses of the original's Reply-To, as written,
// when it has one; the fields, the contact and the record stay the sender's.
// With the original's To recipients included, an address already in To is
// not added twice.
TEST_F(ReplyTest, TheReplyGoesToTheOriginalsReplyTo)
{
    ResponseSpec spec{QStringLiteral("Both formats")};
    spec.plainBody = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%");
    spec.htmlBody = QStringLiteral("<html><body><p>Dear %MESSAGE_SENDER_FIRST_NAME%</p></body></html>");
    // Both formats give the same subject and greeting, so one set of expectations serves both
    // halves of the loop.
    spec.plainSubject = spec.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    const int response = AddResponse(spec);
    const QString ann = QStringLiteral("Ann Lee <ann@customer.example>");
    const QString billing = QStringLiteral("Billing Dept <billing@example.com>");
    const struct {
        const char *what;
        const char *replyTo;   // the header line; nullptr: none
        // What the To edit must hold; the Outbox record is checked against the same text.
        QString to;
    } cases[] = {
        {"no Reply-To", nullptr, ann},
        {"an empty Reply-To", "Reply-To: ", ann},
        {"Reply-To the sender", "Reply-To: \"Ann Lee\" <ann@customer.example>", ann},
        {"one other address", "reply-to: Billing Dept <billing@example.com>", billing},
        {"two addresses, folded, a name with a comma",
         "Reply-To: \"Billing, Dept.\" <billing@example.com>,\r\n\tteam@example.com",
         QStringLiteral("\"Billing, Dept.\" <billing@example.com>,team@example.com")},
        {"an encoded name", "Reply-To: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@example.de>",
         QStringLiteral("J\u00fcrgen M\u00fcller <juergen@example.de>")},
    };
    // The six cases run once in plain text and once in HTML, twelve rounds in all.
    for (const bool html : {false, true}) {
        Options().cmbMessageFormat = html ? mfAlwaysHTML : mfAlwaysPlain;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (html ? ", HTML" : ", plain"));
            QString header = QStringLiteral("From: Ann Lee <ann@customer.example>\r\n");
            // A null entry leaves the header line out, while an empty Reply-To is written. Both
            // must lead to the sender.
            if (c.replyTo)
                header += QString::fromUtf8(c.replyTo) + QStringLiteral("\r\n");
            header += QStringLiteral("Subject: Invoice\r\nMessage-ID: <m1@customer.example>");
            // The queries at the end of the round have no condition, so these tables may hold only
            // what this round adds. The Inbox needs no clearing, as AddInboxMessage picks the
            // newest row.
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Outbox"));
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Contacts"));
            dm->tblOutbox->Refresh();
            dm->tblContacts->Refresh();
            AddInboxMessage(QStringLiteral("Invoice"), QStringLiteral("Please send the invoice."), false, {}, header);
            // The view lives through all rounds, so the last round's recipients and text are
            // removed before a new composer starts on it.
            view.to.clear();
            view.plainText.clear();
            view.subject.clear();
            ReplyComposer composer(view);
            ASSERT_EQ(composer.SetReplyToResponse(response, false), moApplied);
            EXPECT_EQ(view.html, html);
            EXPECT_EQ(view.to, c.to);
            // Reply-To changes where the reply goes, not who is answered: address and first name
            // stay Ann's even when To is the billing department.
            EXPECT_EQ(composer.ReplyAddress.Address, QStringLiteral("ann@customer.example"));
            EXPECT_EQ(composer.ReplyFirstName, QStringLiteral("Ann"));
            // Each format is read where its text is found, because LastBody holds no text after a
            // plain merge.
            EXPECT_TRUE((html ? composer.LastBody : view.plainText).contains(QStringLiteral("Dear Ann")));

            // Queued, the record holds each of those recipients as it is.
            ASSERT_TRUE(composer.Send(response)) << prompter.messages().join(QLatin1Char('|')).toStdString();
            QStringList expected;
            for (const QString &entry : SplitRecipientField(c.to))
                expected << entry.trimmed();
            EXPECT_EQ(SplitLines(dm->DBVdr().SelectValue(QStringLiteral("SELECT ToRecipients FROM Outbox")).toString()),
                      expected);
            // The contact is made for the sender, even when the reply went only to another
            // address.
            EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT Email FROM Contacts")).toString(),
                      QStringLiteral("ann@customer.example"));
        }
    }

    // The original's other recipients: the Reply-To address among them is
    // not added again, nor one named twice.
    Options().cmbMessageFormat = mfAlwaysPlain;
    Options().chkIncludeToRecips = true;
    AddInboxMessage(QStringLiteral("Invoice"), QStringLiteral("Please."), false, {},
                    QStringLiteral("From: ann@customer.example\r\nReply-To: Billing Dept <billing@example.com>"));
    view.to.clear();
    view.plainText.clear();
    view.originalTo = QStringList{QStringLiteral("sales@vendor.example"), QStringLiteral("Billing <BILLING@example.com>"),
                                  QStringLiteral("boss@customer.example"), QStringLiteral("boss@customer.example")};
    ReplyComposer composer(view);
    ASSERT_EQ(composer.SetReplyToResponse(response, false), moApplied);
    EXPECT_EQ(view.to, billing + QStringLiteral(",sales@vendor.example,boss@customer.example"));
    // Without a Reply-To, the sender and the others as before.
    AddInboxMessage(QStringLiteral("Invoice"), QStringLiteral("Please."));
    view.to.clear();
    view.plainText.clear();
    view.originalTo = QStringList{QStringLiteral("sales@vendor.example"), QStringLiteral("boss@customer.example")};
    // A new composer, because the one above has this response as its last applied and would do
    // nothing.
    ReplyComposer again(view);
    ASSERT_EQ(again.SetReplyToResponse(response, false), moApplied);
    EXPECT_EQ(view.to, ann + QStringLiteral(",sales@vendor.example,boss@customer.example"));
}

TEST_F(ReplyTest, SubjectsSameResponseAndModeZero)
{
    AddInboxMessage(QStringLiteral("Shipping"), QStringLiteral("When?"));
    ReplyComposer composer(view);
    ResponseSpec a{QStringLiteral("A")};
    a.plainBody = QStringLiteral("Text A");
    // The repeated prefix is reduced to one: "RE: RE: Shipping" becomes "RE: Shipping".
    a.plainSubject = QStringLiteral("RE: RE: %MESSAGE_SUBJECT%");
    // The copy keeps the subject, so A and B differ only in name and text.
    ResponseSpec b = a;
    b.name = QStringLiteral("B");
    b.plainBody = QStringLiteral("Text B");
    const int ia = AddResponse(a), ib = AddResponse(b);

    EXPECT_EQ(composer.SetReplyToResponse(ia, false), moApplied);
    EXPECT_EQ(view.subject, QStringLiteral("RE: Shipping"));
    // The same response again does nothing at all.
    view.subject = QStringLiteral("My own subject");
    EXPECT_EQ(composer.SetReplyToResponse(ia, false), moNothing);
    // Another response with an equal subject keeps the subject the user wrote.
    EXPECT_EQ(composer.SetReplyToResponse(ib, false), moApplied);
    EXPECT_EQ(view.plainText, QStringLiteral("Text B"));
    EXPECT_EQ(view.subject, QStringLiteral("My own subject"));
    // Merging again what is shown already changes nothing.
    composer.LastAppliedResponse = -1;
    // Counting the writes shows that the body was left alone, not just set again to the same text.
    const int bodies = view.plainBodiesSet;
    EXPECT_EQ(composer.SetReplyToResponse(ib, false), moMatched);
    EXPECT_EQ(view.plainBodiesSet, bodies);

    // A new message drops a subject made of the original's subject.
    view.mode = 0;
    view.hasOriginal = false;
    // Without an original there is no sender to answer, so the name and address are taken from
    // what stands in the To edit.
    view.to = QStringLiteral("Carl <carl@x.example>");
    ReplyComposer fresh(view);
    EXPECT_EQ(fresh.SetReplyToResponse(ia, false), moApplied);
    // The subject left over from above is removed as well, and the field ends up empty.
    EXPECT_EQ(view.subject, QString());
    EXPECT_EQ(view.to, QStringLiteral("Carl <carl@x.example>"));
    EXPECT_EQ(fresh.ReplyAddress.Address, QStringLiteral("carl@x.example"));
    EXPECT_EQ(fresh.ReplyAddress.Name, QStringLiteral("Carl"));

    // A response that is gone.
    EXPECT_THROW(fresh.SetReplyToResponse(99999, false), EVandorError);
}

TEST_F(ReplyTest, ModifiedTextAsksAndNoKeepsTextAndAttachments)
{
    AddInboxMessage(QStringLiteral("Manual"), QStringLiteral("Please send the manual"));
    // Real files, so the attachment paths in the responses point to something that exists.
    const QString manual = WriteFile(QStringLiteral("manual.pdf"), "pdf");
    const QString leaflet = WriteFile(QStringLiteral("leaflet.pdf"), "leaflet");
    ReplyComposer composer(view);
    ResponseSpec first{QStringLiteral("First")};
    first.plainBody = QStringLiteral("First text");
    first.plainSubject = QStringLiteral("First");
    first.attachments = QStringList{manual};
    ResponseSpec second{QStringLiteral("Second")};
    second.plainBody = QStringLiteral("Second text");
    second.plainSubject = QStringLiteral("Second");
    second.attachments = QStringList{leaflet};
    const int i1 = AddResponse(first), i2 = AddResponse(second);
    ASSERT_EQ(composer.SetReplyToResponse(i1, false), moApplied);
    // The response's attachments go into the view along with its text. This is the starting point
    // for both answers below.
    EXPECT_EQ(view.attachments, QStringList{manual});

    // The user typed and attached a file of their own.
    view.plainText = QStringLiteral("First text and my own words");
    // Changing the text in the view does not set this flag, so the test sets it as typing would;
    // it is what makes the next merge ask.
    view.modified = true;
    const QString own = WriteFile(QStringLiteral("own.txt"), "own");
    view.attachments.append(own);

    // The answer has to be waiting before the merge, which asks while it runs.
    prompter.answer(mrNo);
    EXPECT_EQ(composer.SetReplyToResponse(i2, false), moDeclined);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have modified this message.  Are you sure you want to "
                                                              "replace your text with the selected response?")});
    EXPECT_EQ(view.plainText, QStringLiteral("First text and my own words"));
    // Neither list is touched: the first response's file and the user's own both stay, and
    // leaflet.pdf is not added.
    EXPECT_EQ(view.attachments, (QStringList{manual, own}));
    EXPECT_EQ(view.subject, QStringLiteral("First"));
    // The text is still the user's, so the flag stays set and a later merge asks again.
    EXPECT_TRUE(view.modified);
    // The refused response counts as chosen: choosing it again does nothing.
    prompter.clear();
    EXPECT_EQ(composer.SetReplyToResponse(i2, false), moNothing);
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(view.plainText, QStringLiteral("First text and my own words"));

    // Yes replaces text, subject and attachments.
    prompter.clear();
    prompter.answer(mrYes);
    // The refused response counts as the last applied, so it has to be forgotten before it can be
    // chosen again.
    composer.LastAppliedResponse = -1;
    EXPECT_EQ(composer.SetReplyToResponse(i2, false), moApplied);
    EXPECT_EQ(view.plainText, QStringLiteral("Second text"));
    // Yes replaces the whole list, the user's own.txt included.
    EXPECT_EQ(view.attachments, QStringList{leaflet});
    // The text is now the response's own, so the next choice need not ask.
    EXPECT_FALSE(view.modified);
}

TEST_F(ReplyTest, TheOriginalIsQuotedWhenTheResponseSaysSo)
{
    // The angle brackets show whether the original is escaped: they must stay as they are in plain
    // text and become entities in HTML.
    AddInboxMessage(QStringLiteral("Broken"), QStringLiteral("It broke <again>"));
    ReplyComposer composer(view);
    ResponseSpec r{QStringLiteral("Quote")};
    // This flag of the response, not an option, decides that the original is added.
    r.append = true;
    r.plainBody = QStringLiteral("Sorry to hear.");
    r.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    r.htmlBody = QStringLiteral("<HTML><BODY><P>Sorry to hear.</P></BODY></HTML>");
    r.htmlSubject = r.plainSubject;
    const int index = AddResponse(r);

    Options().cmbMessageFormat = mfAlwaysPlain;
    composer.SetReplyToResponse(index, false);
    EXPECT_TRUE(view.plainText.startsWith(QStringLiteral("Sorry to hear.")));
    EXPECT_TRUE(view.plainText.contains(QStringLiteral("> Ann Lee wrote:")) ||
                view.plainText.contains(QStringLiteral("Ann Lee wrote:")))
        << view.plainText.toStdString();
    // The quoted text carries the "> " prefix and is otherwise unchanged.
    EXPECT_TRUE(view.plainText.contains(QStringLiteral("> It broke <again>"))) << view.plainText.toStdString();

    Options().cmbMessageFormat = mfAlwaysHTML;
    // The same response is merged a second time in the other format, which works only once the
    // last one is forgotten.
    composer.LastAppliedResponse = -1;
    composer.SetReplyToResponse(index, false);
    const int quote = view.htmlBody.indexOf(QStringLiteral("<BLOCKQUOTE"));
    ASSERT_GT(quote, 0) << view.htmlBody.toStdString();
    // The quote has to lie inside the document, so it is put in before the closing BODY tag and
    // not simply added at the end.
    EXPECT_LT(quote, view.htmlBody.indexOf(QStringLiteral("</BODY>"), 0, Qt::CaseInsensitive));
    EXPECT_TRUE(view.htmlBody.contains(QStringLiteral("It broke &lt;again&gt;"))) << view.htmlBody.toStdString();
}

TEST_F(ReplyTest, TextForNewItemsAndTheWordCheck)
{
    AddInboxMessage(QStringLiteral("Hello"), QStringLiteral("Hi"));
    // The salutation is stored with a field in it. It has to be filled in with the reply's names
    // before it can be found in a body as "Hello Ann,".
    Options().SetSalutation(QStringLiteral("Hello %MESSAGE_SENDER_FIRST_NAME%,"));
    ReplyComposer composer(view);
    // No response is merged in this test, so the names a merge would set are given by hand.
    composer.ReplyAddress = MakeSmtpAddress(QStringLiteral("ann@customer.example"), QStringLiteral("Ann Lee"));
    composer.ReplyFirstName = QStringLiteral("Ann");
    composer.ReplyLastName = QStringLiteral("Lee");

    // A selection of three characters or more is taken as it is.
    EXPECT_EQ(composer.GetTextForNewItem(QStringLiteral("abc"), QStringLiteral("x\r\ny"), true), QStringLiteral("abc"));
    // With the last argument false, even two characters are returned as they are, and the two-line
    // body is not used instead.
    EXPECT_EQ(composer.GetTextForNewItem(QStringLiteral("ab"), QStringLiteral("x\r\ny"), false), QStringLiteral("ab"));
    // One line or none gives nothing.
    EXPECT_EQ(composer.GetTextForNewItem(QString(), QStringLiteral("only line"), true), QString());
    // The salutation's line and those above go, the signature and below go.
    const QString body = QStringLiteral("Top\r\nHello Ann,\r\n\r\nThe answer is 42.\r\nMore.\r\n\r\nSam Seller\r\nVendor Sales");
    // "Top" and "Hello Ann," go at the start, "Sam Seller" and "Vendor Sales", the profile's
    // signature from SetUp, at the end. The blank lines next to them go too, while the line break
    // inside the answer stays.
    EXPECT_EQ(composer.GetTextForNewItem(QString(), body, true), QStringLiteral("The answer is 42.\r\nMore."));

    QString replacement;
    // The names of the person answered are accepted in any case: for "ann" with 3 and "LEE" with
    // 22 the result is 0.
    EXPECT_EQ(composer.WordCheck(QStringLiteral("ann"), 3, replacement), 0);
    EXPECT_EQ(composer.WordCheck(QStringLiteral("LEE"), 22, replacement), 0);
    // Only the whole name counts, so "Anna" gets its 3 back unchanged.
    EXPECT_EQ(composer.WordCheck(QStringLiteral("Anna"), 3, replacement), 3);
    // A name does not clear every code: with 1 the result stays 1.
    EXPECT_EQ(composer.WordCheck(QStringLiteral("Ann"), 1, replacement), 1);
}

// The place a response marks for the caret reaches the editor as a mark that
// takes no room: the document never shows "#START#" while it loads. In HTML
// only the marker in the text counts; one inside a tag stays as it is.
TEST_F(ReplyTest, TheStartMarkerReachesTheEditorUnseen)
{
    AddInboxMessage(QStringLiteral("Order question"), QStringLiteral("Where is my order?"));
    ReplyComposer composer(view);
    ResponseSpec spec{QStringLiteral("Marked")};
    // The marker stands in three places: in a title attribute, in the second paragraph and in the
    // third. Only the one in the second may become the caret mark.
    spec.htmlBody = QStringLiteral("<HTML><BODY><A title=\"#START#\">x</A><P>Dear Ann,</P><P>#START#</P><P>#START#</P>"
                                   "</BODY></HTML>");
    spec.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    spec.plainBody = QStringLiteral("Dear Ann,\r\n\r\n#START#\r\n\r\nBye");
    spec.plainSubject = spec.htmlSubject;
    const int marked = AddResponse(spec);
    for (const bool html : {true, false}) {
        SCOPED_TRACE(html ? "HTML" : "plain");
        Options().cmbMessageFormat = html ? mfAlwaysHTML : mfAlwaysPlain;
        // Both rounds merge the same response, so it has to be forgotten each time or the call
        // would return moNothing.
        composer.LastAppliedResponse = -1;
        EXPECT_EQ(composer.SetReplyToResponse(marked, false), moApplied);
        ASSERT_EQ(view.html, html);
        const QString body = html ? view.htmlBody : view.plainText;
        // Exactly one mark, in either format; a second would leave the place of the caret unclear.
        EXPECT_EQ(body.count(CaretMarker), 1) << body.toStdString();
        if (html) {
            EXPECT_TRUE(body.contains(QStringLiteral("<A title=\"#START#\">"))) << body.toStdString();
            // The first marker in the text is replaced where it stands, and the next one remains
            // as ordinary text.
            EXPECT_TRUE(body.contains(QStringLiteral("<P>") + CaretMarker + QStringLiteral("</P><P>#START#</P>")))
                << body.toStdString();
        } else {
            // The blank lines around the marker are kept; only the marker itself is exchanged.
            EXPECT_EQ(body, QStringLiteral("Dear Ann,\r\n\r\n") + CaretMarker + QStringLiteral("\r\n\r\nBye"));
        }
    }
    // A mark left behind is never queued.
    view.plainText = QStringLiteral("Dear Ann,") + CaretMarker;
    EXPECT_EQ(composer.GetPlainTextBody(), QStringLiteral("Dear Ann,"));
    view.html = true;
    // An editor may hand the mark back as numeric entities as well as in its own characters. The
    // body holds both forms, and neither may remain in what GetMessageBody returns.
    view.htmlBody = QStringLiteral("<P>a&#8288;&#8291;&#8288;b") + CaretMarker + QStringLiteral("</P>");
    EXPECT_FALSE(composer.GetMessageBody().contains(QStringLiteral("&#8288;")));
    EXPECT_FALSE(composer.GetMessageBody().contains(CaretMarker));
}
