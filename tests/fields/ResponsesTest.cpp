/*
 * Exercises how responses are named, encoded, saved, looked up, renamed and edited through the
 * wizard and list editor windows. Tests of plain text and option handling run without a database,
 * while the fixture-based ones store rows, call the function and then read the columns back with
 * SQL, so that a wrong cursor or cache cannot hide a wrong write. The table cursor, the name
 * cache, the global options and the remembered editor page are shared state, so the order of calls
 * within a test matters. Prompts are scripted ahead of the call that asks, and the windows are
 * replaced by fakes that record what the drivers do to them.
 */
#include "ResponsesFixture.h"
#include "ScriptedResponseWindows.h"
#include "platform/Text.h"

namespace {

using ResponsesTest = ResponsesDb;

// Takes type, subject, body, while SetResponseMessage wants body, subject, type. Subject and body
// are both strings, so swapping them would still compile.
ResponseMessage Msg(int type, const QString &subject, const QString &body)
{
    ResponseMessage m;
    SetResponseMessage(m, body, subject, type);
    return m;
}

// Saves a response with a few recognisable values.
int Save(bool isNew, int index, const QString &name, bool showErrors = true)
{
    // SaveResponse receives the two lists by pointer, so they are named locals that live until the
    // call returns.
    const QStringList attachments{QStringLiteral("a.pdf"), QStringLiteral("%FIELD%.doc")};
    const QStringList rules{QStringLiteral("MESSAGE_SUBJECT~=*~invoice")};
    // The designated initializers must stay in the order in which the members are declared.
    // WebFormFields is not set here, and the saving test relies on that when it expects an empty
    // column. The description is derived from the name: "Price list" gives "About Price list".
    return SaveResponse({.IsNew = isNew,
                         .Index = index,
                         .Type = 1,
                         .Name = name,
                         .Description = QStringLiteral("About ") + name,
                         .Field = MakeResponseField(name),
                         .Plain = Msg(2, QStringLiteral("Re: plain"), QStringLiteral("Plain body")),
                         .HTML = Msg(1, QString(), QString()),
                         .AppendOriginalMessage = true,
                         .Attachments = &attachments,
                         .WebFormDelimiter = QStringLiteral(":"),
                         .WebFormEmail = QStringLiteral("Email"),
                         .WebFormFullName = QStringLiteral("Name"),
                         .WebFormSubject = QStringLiteral("Form 1"),
                         .RelevantProfiles = QStringLiteral("/3/"),
                         .RelevantProducts = QStringLiteral("Any_Product"),
                         .Rules = &rules,
                         .RulesUsage = ResponseRulesUsage::BestOnWebFormSubject,
                         .Shortcut = 0x4051,
                         .ShowErrors = showErrors});
}

} // namespace

TEST(ResponseRecordTest, MessagesFieldsAndNames)
{
    // A subject without a body is enough to make a message non-empty. Resetting puts the body type
    // back to 1, whereas clearing takes the type from the caller, here 0.
    ResponseMessage m = Msg(2, QStringLiteral("s"), QString());
    EXPECT_FALSE(ResponseMessageIsEmpty(m));
    ResetResponseMessage(m);
    EXPECT_TRUE(ResponseMessageIsEmpty(m));
    EXPECT_EQ(m.BodyType, 1);
    ClearResponseMessage(m, 0);
    EXPECT_EQ(m.BodyType, 0);

    // Each blank becomes an underscore, including the leading and trailing ones, and "%" becomes
    // "^", since "%" delimits fields in response texts. An empty name gives an empty field name
    // and not a bare "RESPONSE:" prefix.
    EXPECT_EQ(MakeResponseField(QStringLiteral(" My 100% Reply ")).Name, QStringLiteral("RESPONSE:_My_100^_Reply_"));
    EXPECT_TRUE(MakeResponseField(QString()).Name.isEmpty());

    // Surrounding blanks do not make a name invalid, but a name of blanks alone counts as empty.
    // The single-character cases cover the nine forbidden characters one by one, so a failure
    // names the character that slipped through.
    const struct {
        const char *name;
        bool valid;
    } names[] = {{"Sales", true}, {"  Sales  ", true}, {"", false},     {"   ", false},  {"a/b", false},
                 {"a\\b", false}, {"a:b", false},      {"a*b", false},  {"a?b", false},  {"a\"b", false},
                 {"a<b", false},  {"a>b", false},      {"a|b", false},  {"a.b-c (d)", true}};
    for (const auto &n : names)
        EXPECT_EQ(ValidateResponseName(QString::fromLatin1(n.name), false), n.valid) << n.name;
}

TEST(ResponseRecordTest, EncodedItemsRoundTripAndDecodeForgivingly)
{
    EXPECT_EQ(EncodeRecentResponseItem(12, QStringLiteral("Sales"), QStringLiteral("Price list"), 159),
              QStringLiteral("12~Sales~Price list~159"));
    // Missing or non-numeric numbers fall back to -1 for the index and 30 for the image; missing
    // texts become empty. In the last case the parts are 12, Sa, les, "Price list" and 159: the
    // fourth is read as the image, is not a number and so gives 30, and the fifth is ignored.
    const struct {
        const char *item;
        int index;
        const char *name, *description;
        int image;
    } cases[] = {
        {"12~Sales~Price list~159", 12, "Sales", "Price list", 159},
        {"12~Sales", 12, "Sales", "", 30},
        {"", -1, "", "", 30},
        {"x~Sales~d~y", -1, "Sales", "d", 30},
        {"12~Sa~les~Price list~159", 12, "Sa", "les", 30},   // a "~" in the name shifts the rest
    };
    for (const auto &c : cases) {
        // Both start at 0, which is neither fallback, so a decoder that left an output untouched
        // would be noticed.
        int index = 0, image = 0;
        QString name, description;
        DecodeRecentResponseItem(QString::fromLatin1(c.item), index, name, description, image);
        EXPECT_EQ(index, c.index) << c.item;
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.item;
        EXPECT_EQ(description, QString::fromLatin1(c.description)) << c.item;
        EXPECT_EQ(image, c.image) << c.item;
    }
}

TEST(ResponseRecordTest, StandardFieldsAreAddedOnlyWhereMissing)
{
    const QString CRLF2 = QStringLiteral("\r\n\r\n");
    // A field counts as present when its bare word occurs anywhere in the body, in either case and
    // without percent signs. "Our salutation: hi" therefore gets no %SALUTATION%, and "We started"
    // gets no %START% because it contains "start". The signature is judged separately and is still
    // added to both.
    const struct {
        const char *body;
        QString expected;
    } plain[] = {
        {"Thanks", QStringLiteral("%SALUTATION%") + CRLF2 + QStringLiteral("%START%Thanks") + CRLF2 +
                       QStringLiteral("%PROFILE_SIGNATURE%")},
        {"Our salutation: hi", QStringLiteral("%START%Our salutation: hi") + CRLF2 + QStringLiteral("%PROFILE_SIGNATURE%")},
        {"We started", QStringLiteral("%SALUTATION%") + CRLF2 + QStringLiteral("We started") + CRLF2 +
                           QStringLiteral("%PROFILE_SIGNATURE%")},
        {"%SALUTATION% %START% x %PROFILE_SIGNATURE%", QStringLiteral("%SALUTATION% %START% x %PROFILE_SIGNATURE%")},
    };
    for (const auto &c : plain)
        EXPECT_EQ(AddStandardFieldsToBody(QString::fromLatin1(c.body), false), c.expected) << c.body;

    // In a full HTML page the additions must land inside the body element, after its opening tag
    // and before its closing tag. Comparing positions checks this without fixing the exact line
    // breaks.
    const QString html = AddStandardFieldsToBody(QStringLiteral("<HTML><BODY>\r\nHi\r\n</BODY></HTML>"), true);
    const int body = html.indexOf(QStringLiteral("<BODY>"));
    const int prefix = html.indexOf(QStringLiteral("%SALUTATION%<P>%START%"));
    const int hi = html.indexOf(QStringLiteral("Hi"));
    const int signature = html.indexOf(QStringLiteral("<P>%PROFILE_SIGNATURE%"));
    const int end = html.indexOf(QStringLiteral("</BODY>"));
    EXPECT_TRUE(body >= 0 && body < prefix && prefix < hi && hi < signature && signature < end) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("%SALUTATION%")), 1);

    // Without a body tag there is no place to insert at, so the fields go around the whole text,
    // each on a line of its own.
    EXPECT_EQ(AddStandardFieldsToBody(QStringLiteral("<p>Hi</p>"), true),
              QStringLiteral("%SALUTATION%<P>%START%\r\n<p>Hi</p>\r\n<P>%PROFILE_SIGNATURE%"));

    // This test has no fixture to reset the options, so it switches the flag back on itself;
    // otherwise later tests without a fixture would inherit the disabled state.
    Options().AddSalutationAndSignatureIfNotDefined = false;
    EXPECT_EQ(AddStandardFieldsIfEnabled(QStringLiteral("Thanks"), false), QStringLiteral("Thanks"));
    Options().AddSalutationAndSignatureIfNotDefined = true;
    EXPECT_TRUE(AddStandardFieldsIfEnabled(QStringLiteral("Thanks"), false).startsWith(QStringLiteral("%SALUTATION%")));
}

TEST(ResponseRecordTest, DefaultReplySubjectIsSetOnFirstUse)
{
    // Reading the subject has a side effect: an empty option is filled with the built-in text and
    // stays filled. A subject that is already set is returned unchanged. The final clear keeps the
    // custom text from leaking into other tests.
    Options().DefaultResponseSubject.clear();
    EXPECT_EQ(GetDefaultReplySubject(), QStringLiteral("RE: %MESSAGE_SUBJECT%"));
    EXPECT_EQ(Options().DefaultResponseSubject, QStringLiteral("RE: %MESSAGE_SUBJECT%"));
    Options().DefaultResponseSubject = QStringLiteral("Answer: %MESSAGE_SUBJECT%");
    EXPECT_EQ(GetDefaultReplySubject(), QStringLiteral("Answer: %MESSAGE_SUBJECT%"));
    Options().DefaultResponseSubject.clear();
}

TEST_F(ResponsesTest, UniqueNamesCompareWithoutCase)
{
    // The stored "answer [2]" blocks "Answer [2]" although the case differs, so the next free
    // number is 3. A name that is not taken comes back without a number.
    AddResponse(QStringLiteral("Answer"));
    AddResponse(QStringLiteral("answer [2]"));
    EXPECT_EQ(MakeUniqueResponseName(QStringLiteral("Answer")), QStringLiteral("Answer [3]"));
    EXPECT_EQ(MakeUniqueResponseName(QStringLiteral("Fresh")), QStringLiteral("Fresh"));
    // Caught by hand because EXPECT_THROW would check the type of the exception but not its
    // message.
    try {
        MakeUniqueResponseName(QString());
        FAIL() << "an empty base name must raise";
    } catch (const EVandorError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No Base Response Name"));
    }
}

TEST_F(ResponsesTest, LookupByNameUsesTheCacheOnlyForTheStoredSpellingAndOnlyUntilAWrite)
{
    const int answer = AddResponse(QStringLiteral("Answer"));
    const int other = AddResponse(QStringLiteral("Other"));
    EXPECT_EQ(GetResponseIndexByName(QStringLiteral("  Answer  "), false), answer);

    // The cursor is parked on the other record to show where an answer comes from: a cache hit
    // leaves it there, and a table search moves it to the match. Callers therefore cannot count on
    // the found record being current after a lookup by name.
    ASSERT_TRUE(LocateResponseRecord(other));
    EXPECT_EQ(GetResponseIndexByName(QStringLiteral("Answer"), false), answer);
    EXPECT_EQ(responses().CurrentKey(), other);   // answered from the cache
    EXPECT_EQ(GetResponseIndexByName(QStringLiteral("ANSWER"), false), answer);
    EXPECT_EQ(responses().CurrentKey(), answer);   // looked up in the table
    EXPECT_EQ(GetResponseNameByIndex(answer), QStringLiteral("Answer"));

    // A rename elsewhere must not be answered from a stale entry.
    db().ExecSql(QStringLiteral("UPDATE Responses SET Name = 'Renamed' WHERE \"Index\" = ?"), {answer});
    // The update above goes to the database by SQL and not through this Table, so the Table is
    // refreshed before the old name is asked for again.
    responses().Refresh();
    EXPECT_EQ(GetResponseIndexByName(QStringLiteral("Answer"), false), -1);
    EXPECT_EQ(GetResponseNameByIndex(answer), QStringLiteral("Renamed"));

    // A blank name is answered with -1 and no message even when errors are to be shown. An unknown
    // name is reported, and the message quotes it trimmed.
    EXPECT_EQ(GetResponseIndexByName(QStringLiteral("   "), true), -1);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(GetResponseIndexByName(QStringLiteral(" Nope "), true), -1);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The response \"Nope\" could not be found")});
    EXPECT_EQ(GetResponseNameByIndex(9999), QString());
}

TEST_F(ResponsesTest, LookupsLeaveAFilterOffWhenTheyHadToSearchBeyondIt)
{
    const int answer = AddResponse(QStringLiteral("Answer"));
    AddResponse(QStringLiteral("Other"));
    // The filter hides "Answer", so finding it means searching outside the filter. The lookup does
    // not switch the filter back on; a caller that needs it must do so itself, as this test does
    // before each further step.
    responses().SetFilter(QStringLiteral("Name = 'Other'"));
    responses().SetFiltered(true);
    EXPECT_EQ(GetResponseIndexByName(QStringLiteral("answer"), false), answer);
    EXPECT_FALSE(responses().Filtered());

    responses().SetFiltered(true);
    // With the cache emptied, the name has to come from the table, which makes this lookup meet
    // the filter as well.
    ResetResponseNameCache();
    EXPECT_EQ(GetResponseNameByIndex(answer), QStringLiteral("Answer"));
    EXPECT_FALSE(responses().Filtered());

    QStringList names;
    responses().SetFiltered(true);
    // False lists just the records that pass the filter, true lists the hidden ones too. The
    // second call replaces the contents of the list; appending would leave "Other" in it twice.
    FillResponseNameList(names, false);
    EXPECT_EQ(names, QStringList{QStringLiteral("Other")});
    FillResponseNameList(names, true);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Answer"), QStringLiteral("Other")}));
}

TEST_F(ResponsesTest, SavingANewResponseAndEditingIt)
{
    const int index = Save(true, 0, QStringLiteral("Price list"));
    ASSERT_GT(index, 0);
    // Lists are stored as one text with CRLF between the items, and the field name is stored
    // without its "RESPONSE:" prefix. The counters of a new record start at 0.
    const struct {
        const char *column;
        QVariant value;
    } written[] = {
        {"Name", "Price list"},          {"Description", "About Price list"}, {"FieldName", "Price_list"},
        {"Type", 1},                     {"PlainBodySubject", "Re: plain"},   {"PlainBody", "Plain body"},
        {"PlainBodyType", 2},            {"HTMLBodyType", 1},                 {"AppendOriginalMessage", 1},
        {"Attachments", "a.pdf\r\n%FIELD%.doc"},                              {"WebFormDelimiter", ":"},
        {"WebFormSubject", "Form 1"},    {"RelevantProfiles", "/3/"},         {"RelevantProducts", "Any_Product"},
        {"Rules", "MESSAGE_SUBJECT~=*~invoice"},                              {"RulesUsage", 2},
        {"Shortcut", 0x4051},            {"UsageCount", 0},                   {"BayesTokenCount", 0},
    };
    // Both sides are compared as text, so one table can hold numbers and strings whatever type the
    // database returns.
    for (const auto &w : written)
        EXPECT_EQ(ResponseColumn(index, QString::fromLatin1(w.column)).toString(), w.value.toString()) << w.column;
    EXPECT_DOUBLE_EQ(ResponseColumn(index, QStringLiteral("CreationDate")).toDouble(), Now());
    EXPECT_DOUBLE_EQ(ResponseColumn(index, QStringLiteral("LastUsedDate")).toDouble(), 0.0);
    EXPECT_TRUE(ResponseColumn(index, QStringLiteral("WebFormFields")).toString().isEmpty());

    // Moving the clock on by an hour separates the usage date from the creation date. Without it,
    // the last check of this test could not tell a preserved creation date from one stamped again
    // by the edit.
    clock.advanceSeconds(3600);
    IncrementResponseUsage(index);
    IncrementResponseUsage(index);
    IncrementResponseUsage(424242);   // unknown: nothing happens
    EXPECT_EQ(ResponseColumn(index, QStringLiteral("UsageCount")).toInt(), 2);
    const double used = ResponseColumn(index, QStringLiteral("LastUsedDate")).toDouble();
    EXPECT_DOUBLE_EQ(used, Now());
    // A count other than 0 is planted because a new record starts at 0; if an edit reset the
    // training total, 17 would be lost.
    db().ExecSql(QStringLiteral("UPDATE Responses SET BayesTokenCount = 17 WHERE \"Index\" = ?"), {index});

    AddResponse(QStringLiteral("Elsewhere"));   // the cursor moves away
    EXPECT_EQ(Save(false, index, QStringLiteral("Prices")), index);
    EXPECT_EQ(ResponseColumn(index, QStringLiteral("Name")).toString(), QStringLiteral("Prices"));
    EXPECT_EQ(ResponseColumn(index, QStringLiteral("UsageCount")).toInt(), 2);
    EXPECT_EQ(ResponseColumn(index, QStringLiteral("BayesTokenCount")).toInt(), 17);
    EXPECT_DOUBLE_EQ(ResponseColumn(index, QStringLiteral("LastUsedDate")).toDouble(), used);
    EXPECT_LT(ResponseColumn(index, QStringLiteral("CreationDate")).toDouble(), used);
}

TEST_F(ResponsesTest, SavingAMissingResponseReportsAndChangesNothing)
{
    AddResponse(QStringLiteral("Only"));
    // A failed edit must not turn into an insert, and it must not leave the table in edit state,
    // where the next operation would inherit a half-done change. Hence the checks of the row count
    // and the Browse state.
    EXPECT_EQ(Save(false, 777, QStringLiteral("Ghost")), -1);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("An error was encountered editing your response:\r\n\r\n"
                                         "Unable to locate the selected Response")});
    EXPECT_EQ(responses().State(), DataSetState::Browse);
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 1);
    EXPECT_EQ(Save(false, 777, QStringLiteral("Ghost"), false), -1);
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_F(ResponsesTest, TheDefaultNameFollowsRenamesOfTheDefaultResponse)
{
    const int def = AddResponse(QStringLiteral("Default Response"));
    const int other = AddResponse(QStringLiteral("Other"));
    // The default response is known by name, not by index, and the name is held both in the data
    // module and in the options. A rename has to update both, or the default would point to a name
    // that no longer exists.
    dm->DefaultResponseName = QStringLiteral("Default Response");
    Options().DefaultResponse = QStringLiteral("Default Response");

    // Saving another response leaves the default alone.
    EXPECT_EQ(Save(false, other, QStringLiteral("Other 2")), other);
    EXPECT_EQ(dm->DefaultResponseName, QStringLiteral("Default Response"));

    // Saving the default under a new name moves the default with it.
    EXPECT_EQ(Save(false, def, QStringLiteral("Standard")), def);
    EXPECT_EQ(dm->DefaultResponseName, QStringLiteral("Standard"));
    EXPECT_EQ(Options().DefaultResponse, QStringLiteral("Standard"));

    // So does a rename.
    prompter.answerText(QStringLiteral("  Main answer "));
    EXPECT_TRUE(RenameResponse(def));
    EXPECT_EQ(ResponseColumn(def, QStringLiteral("Name")).toString(), QStringLiteral("Main answer"));
    EXPECT_EQ(dm->DefaultResponseName, QStringLiteral("Main answer"));
    EXPECT_EQ(Options().DefaultResponse, QStringLiteral("Main answer"));
    EXPECT_EQ(dm->GetDefaultResponseIndex(), def);
    // One call in total shows that the two saves above changed names without asking. The prompt
    // quotes "Standard", the name the record had just before this rename.
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().first().caption, QStringLiteral("Rename Response"));
    EXPECT_EQ(prompter.calls().first().text, QStringLiteral("Specify a new name for the item, Standard"));

    // Renaming another response does not touch it.
    prompter.answerText(QStringLiteral("Third"));
    EXPECT_TRUE(RenameResponse(other));
    EXPECT_EQ(dm->DefaultResponseName, QStringLiteral("Main answer"));
}

TEST_F(ResponsesTest, RenameAsksAgainRefusesCaseOnlyChangesAndRaisesForMissingItems)
{
    const int answer = AddResponse(QStringLiteral("Answer"));
    // An answer that differs from the old name just in case counts as no rename: the result is
    // false, the stored spelling stays, and no message appears, as the message list further down
    // confirms.
    prompter.answerText(QStringLiteral("answer"));
    EXPECT_FALSE(RenameResponse(answer));
    EXPECT_EQ(ResponseColumn(answer, QStringLiteral("Name")).toString(), QStringLiteral("Answer"));

    // The answers are queued in the order they are used: a bad name, OK for the resulting message,
    // then a good name when the question is asked again.
    prompter.answerText(QStringLiteral("Bad:name"));
    prompter.answer(mrOK);
    prompter.answerText(QStringLiteral("Good name"));
    EXPECT_TRUE(RenameResponse(0));   // the current record
    EXPECT_EQ(ResponseColumn(answer, QStringLiteral("Name")).toString(), QStringLiteral("Good name"));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("A Response name cannot contain any of the following "
                                                              "characters:\r\n\\ / : * ? \" < > |")});

    prompter.answerCancel();
    EXPECT_FALSE(RenameResponse(answer));
    EXPECT_THROW(RenameResponse(5555), EVandorError);
}

TEST_F(ResponsesTest, EncodedItemsOfTheCurrentRecord)
{
    const int web = AddResponse(QStringLiteral("Web"), {{QStringLiteral("Type"), 1}, {QStringLiteral("Description"), "Form"}});
    const int mail = AddResponse(QStringLiteral("Mail"));
    QStringList list{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    ASSERT_TRUE(LocateResponseRecord(web));
    // A position of 0 or more replaces that entry and overrides the "at top" flag, so "c" at
    // position 2 gives way to the web response. The text passed as the second argument does not
    // show up in the result. Type 1 gives image 159, and the record without a type gives 30.
    AddCurrentResponseToEncodedList(list, QStringLiteral("unused"), true, 2);
    EXPECT_EQ(list, (QStringList{"a", "b", QStringLiteral("%1~Web~Form~159").arg(web)}));
    ASSERT_TRUE(LocateResponseRecord(mail));
    // With position -1 the flag decides: true inserts at the front, false appends.
    AddCurrentResponseToEncodedList(list, QString(), true, -1);
    AddCurrentResponseToEncodedList(list, QString(), false, -1);
    const QString item = QStringLiteral("%1~Mail~~30").arg(mail);
    EXPECT_EQ(list.first(), item);
    EXPECT_EQ(list.last(), item);
    EXPECT_EQ(list.size(), 5);
    // The list holds five items, so 4 is the last position that can be overwritten. Position 5
    // raises and leaves the list as it was.
    EXPECT_THROW(AddCurrentResponseToEncodedList(list, QString(), false, 5), EVandorError);
    EXPECT_EQ(list.size(), 5);
    EXPECT_TRUE(services.logContains(QStringLiteral("[AddCurrentResponseToEncodedList] Overwriting 2 with: %1~Web~Form~159").arg(web)));
    EXPECT_TRUE(services.logContains(QStringLiteral("[AddCurrentResponseToEncodedList] Adding at top: ") + item));
    EXPECT_TRUE(services.logContains(QStringLiteral("[AddCurrentResponseToEncodedList] Dest count: 5")));
}

// ---- Drivers ----------------------------------------------------------------------------

namespace {

// Kept outside the fake wizard because the driver owns and destroys the wizard, while the test
// reads the calls afterwards. The remaining members script the outcome: how many runs fail and
// with what text, what a run returns, and whether loading succeeds.
struct WizardLog {
    QStringList calls;
    int executeFailures = 0;
    QString failure = QStringLiteral("MSHTML could not start");
    bool ok = true;
    bool loads = true;
};

class FakeWizard : public ResponseWizardHandle {
public:
    explicit FakeWizard(WizardLog &log) : m_log(log) {}
    void SetAsNew(bool asNew) override { m_log.calls << QStringLiteral("new=%1").arg(asNew); }
    bool LoadCurrentResponse() override
    {
        // Logs the name from the table's current record, which proves that the driver moved the
        // cursor to the requested response before loading.
        m_log.calls << QStringLiteral("load ") + theDataModule->tblResponses->FieldByName(QStringLiteral("Name")).AsString();
        return m_log.loads;
    }
    void PrefillText(const QString &subject, const QString &body) override
    {
        m_log.calls << QStringLiteral("prefill %1|%2").arg(subject, body);
    }
    void StartAndAdvance() override { m_log.calls << QStringLiteral("advance"); }
    bool Execute() override
    {
        m_log.calls << QStringLiteral("execute");
        // Counts down with each throw, so a value of 1 fails the first run and lets a second one
        // succeed.
        if (m_log.executeFailures > 0) {
            --m_log.executeFailures;
            throw EError(m_log.failure);
        }
        return m_log.ok;
    }

private:
    WizardLog &m_log;
};

// Stands in for the list editor. A negative closing page means the user stays on the page that was
// opened; another value pretends the user switched to that page before closing. With a negative
// value, a page must have been set before the active one is asked for.
class FakeEditor : public ResponseListEditorHandle {
public:
    explicit FakeEditor(int closeOn) : m_closeOn(closeOn) {}
    void SetActivePage(int page) override { shown << page; }
    int ActivePage() const override { return m_closeOn < 0 ? shown.last() : m_closeOn; }
    bool Execute() override { return true; }
    // Static because the factory builds a new editor for each showing and the pages must be
    // collected across them. It also outlives a test, so it has to be cleared before use.
    static inline QList<int> shown;

private:
    int m_closeOn;
};

} // namespace

TEST_F(ResponsesTest, WizardDriverLoadsAdvancesRetriesAndReportsTheSavedIndex)
{
    WizardLog log;
    ScriptedResponseWindows windows;
    windows.responseWizard = [&log] { return std::make_unique<FakeWizard>(log); };
    const int answer = AddResponse(QStringLiteral("Answer"));
    AddResponse(QStringLiteral("Other"));

    EXPECT_TRUE(EditResponse(answer));
    EXPECT_EQ(log.calls, (QStringList{"new=0", "load Answer", "advance", "execute"}));

    log.calls.clear();
    // A failure that mentions MSHTML is tried once more, so two runs are logged and the index is
    // still returned. With "disk full" the error reaches the caller; had that been retried, the
    // second run would have succeeded and nothing would have been thrown.
    log.executeFailures = 1;   // the HTML editor failed once
    EXPECT_EQ(RunResponseWizard(answer, false, QString(), QString()), answer);
    EXPECT_EQ(log.calls.count(QStringLiteral("execute")), 2);

    log.executeFailures = 1;
    log.failure = QStringLiteral("disk full");
    EXPECT_THROW(RunResponseWizard(answer, false, QString(), QString()), EError);

    log.calls.clear();
    log.ok = false;
    EXPECT_EQ(RunResponseWizard(answer, false, QString(), QString()), -1);
    log.ok = true;

    log.calls.clear();
    // The given response serves as a template: it is loaded, but as a new one. The empty subject
    // is replaced by the default reply subject, the body gets the standard fields, and the wizard
    // is not advanced past its first step.
    EXPECT_TRUE(CreateResponseFromText(answer, QString(), QStringLiteral("Thanks")));
    EXPECT_EQ(log.calls, (QStringList{"new=1", "load Answer",
                                      "prefill RE: %MESSAGE_SUBJECT%|%SALUTATION%\r\n\r\n%START%Thanks\r\n\r\n"
                                      "%PROFILE_SIGNATURE%",
                                      "execute"}));

    EXPECT_THROW(EditResponse(9999), EError);   // not there, and the table is not empty
    log.loads = false;
    EXPECT_THROW(EditResponse(answer), EError);
}

TEST_F(ResponsesTest, ListEditorOpensOnTheRequestedOrRememberedPage)
{
    // The factory captures this by reference, so changing it between calls decides how the next
    // editor closes.
    int closeOn = -1;
    ScriptedResponseWindows windows;
    windows.listEditor = [&closeOn] { return std::make_unique<FakeEditor>(closeOn); };
    FakeEditor::shown.clear();

    EXPECT_TRUE(ShowResponseListEditor(2));   // first use: the responses page
    closeOn = 1;                              // the user leaves on the quick-text page
    ShowResponseListEditor(-1);
    closeOn = -1;
    ShowResponseListEditor(2);                // the page shown last
    ShowResponseListEditor(0);
    ShowResponseListEditor(1);
    // Traced: the first call has nothing remembered and opens 0; the second opens 0 but closes on
    // 1; the third asks for 2 and gets the remembered 1. The last two name pages 0 and 1 and get
    // them. What is remembered is the page at closing, not the page at opening.
    EXPECT_EQ(FakeEditor::shown, (QList<int>{0, 0, 1, 0, 1}));

    // The remembered page is a global, and -1 puts it back to "nothing shown yet".
    ResponseListEditorPage = -1;
    ShowResponseListEditor(1);                // the quick-text page asked for on first use
    EXPECT_EQ(FakeEditor::shown.last(), 1);
}
