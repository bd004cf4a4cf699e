/*
 * Finds, saves, renames and counts the use of stored responses, adds the standard fields to their
 * texts, encodes them for chooser lists and runs their windows. Nearly all of it works on one
 * shared Responses table and its current record, so locating a record comes before editing or
 * reading it and moves the cursor for everyone. A single remembered index and name pair shortens
 * repeated look-ups and is trusted only while its stamp matches. The default response is known by
 * name, so saving and renaming must carry that name along. The wizard functions meet in
 * RunResponseWizard, which returns the current record's key or -1.
 */
#include "fields/Responses.h"
#include "data/FieldNames.h"

#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "fields/ResponseWindows.h"
#include "fields/StoredItemNames.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"

#include <QPointer>
#include <QScopeGuard>
#include "platform/ProgramServices.h"

// -1 means the list editor has not been opened yet; afterwards it holds the page that was active
// when the editor last closed.
int ResponseListEditorPage = -1;

namespace {

const QString StandardReplySubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");

// The remembered look-up. It holds only while nothing was written to the
// database since it was made, so an edit or a new response can never be
// answered from it.
struct ResponseNameCache {
    IntegerStringRecord Record;
    // Becomes null by itself when the table object is destroyed, so a new table at the same
    // address is not taken for the old one.
    QPointer<Table> Owner;
    quint64 Stamp = 0;
};
ResponseNameCache g_nameCache;

// A count rather than a flag, so that closing one of several nested wizards does not report all of
// them closed.
int g_wizardsShowing = 0;

Table *ResponsesTable() { return theDataModule ? theDataModule->tblResponses : nullptr; }

bool TableOpen(Table *t) { return t && t->Active(); }

// Every write to the database and every open of the Responses table moves it.
quint64 StampOf(Table *t)
{
    // The two counters are added, so a step of either gives a new stamp; a missing database or
    // data module counts as 0.
    return (t && t->GetDatabase() ? t->GetDatabase()->ChangeCounter() : 0) + (theDataModule ? theDataModule->ResponsesStamp() : 0);
}

bool CacheHolds(Table *t)
{
    // The owner is tested first, so an empty or reset cache fails before any stamps are compared.
    return g_nameCache.Owner && g_nameCache.Owner.data() == t && g_nameCache.Stamp == StampOf(t);
}

void Remember(Table *t, int Index, const QString &Name)
{
    g_nameCache.Record.ID = Index;
    g_nameCache.Record.Name = Name;
    g_nameCache.Owner = t;
    // Taken at the time of remembering; any later write makes it differ from the current stamp and
    // the pair is ignored.
    g_nameCache.Stamp = StampOf(t);
}


bool LocateIndex(Table &t, int Index) { return LocateFieldInteger(t, FieldNames::Responses::Index, Index); }

// Both holders of the default response's name: the data module's and the
// setting that is stored with the other settings.
void SetDefaultResponseName(const QString &Name)
{
    // Both must change together, because DefaultResponseName reads the data module when there is
    // one and the setting otherwise.
    if (theDataModule)
        theDataModule->DefaultResponseName = Name;
    Options().DefaultResponse = Name;
}

QString DefaultResponseName() { return theDataModule ? theDataModule->DefaultResponseName : Options().DefaultResponse; }

// A key below 0 counts as having no current record, even in a table that is not empty.
bool CurrentRecordExists(Table &t) { return t.Active() && !t.IsEmpty() && t.CurrentKey() >= 0; }

} // namespace

// ---- Records -------------------------------------------------------------------

void ResetResponseMessage(ResponseMessage &Message)
{
    Message.Subject.clear();
    Message.Body.clear();
    // The reset fixes the body type at 1, whereas ClearResponseMessage takes it from the caller.
    Message.BodyType = 1;
}

void ClearResponseMessage(ResponseMessage &Message, int BodyType)
{
    Message.Subject.clear();
    Message.Body.clear();
    Message.BodyType = BodyType;
}

void SetResponseMessage(ResponseMessage &Message, const QString &Body, const QString &Subject, int BodyType)
{
    Message.Body = Body;
    Message.Subject = Subject;
    Message.BodyType = BodyType;
}

bool ResponseMessageIsEmpty(const ResponseMessage &Message)
{
    return Message.Subject.isEmpty() && Message.Body.isEmpty();
}

PersonalizationField MakeResponseField(const QString &Name)
{
    return PersonalizationField{FormatFieldToken(ResponseFieldPrefix, Name, false)};
}

// ---- Looking up ------------------------------------------------------------------

int GetResponseIndexByName(const QString &Name, bool ShowError)
{
    // Spaces around the name are ignored. The result is -1 for an empty name, a closed table or a
    // name that is not found; only the last can show a message.
    const QString name = Trim(Name);
    Table *t = ResponsesTable();
    if (name.isEmpty() || !TableOpen(t))
        return -1;
    // A hit here leaves the table's cursor where it was, so a caller that needs the record itself
    // must use LocateResponseRecord. The comparison is exact; any other spelling goes to the
    // table.
    if (CacheHolds(t) && name == g_nameCache.Record.Name)
        return g_nameCache.Record.ID;

    if (!LocateWithFilterRetry(*t, [&] { return LocateFieldString(*t, FieldNames::Responses::Name, name, true); })) {
        if (ShowError)
            MessageDlg(QStringLiteral("The response \"%1\" could not be found").arg(name), MsgKind::Error, mbOK);
        return -1;
    }
    const int index = t->FieldByName(FieldNames::Responses::Index).AsInteger();
    // The name is remembered as stored in the record, not as it was asked for.
    Remember(t, index, t->FieldByName(FieldNames::Responses::Name).AsString());
    return index;
}

QString GetResponseNameByIndex(int Index)
{
    Table *t = ResponsesTable();
    if (!TableOpen(t))
        return QString();
    // An empty remembered name is not used as an answer; the table is asked instead.
    if (CacheHolds(t) && Index == g_nameCache.Record.ID && !g_nameCache.Record.Name.isEmpty())
        return g_nameCache.Record.Name;
    if (!LocateResponseRecord(Index))
        return QString();
    const QString name = t->FieldByName(FieldNames::Responses::Name).AsString();
    Remember(t, Index, name);
    return name;
}

// On success the table stands on the record, which IncrementResponseUsage relies on. A true result
// also proves that the table exists and is open.
bool LocateResponseRecord(int Index)
{
    Table *t = ResponsesTable();
    if (!TableOpen(t))
        return false;
    return LocateWithFilterRetry(*t, [&] { return LocateIndex(*t, Index); });
}

void ResetResponseNameCache()
{
    g_nameCache.Record.ID = -1;
    g_nameCache.Record.Name.clear();
    // Clearing the owner is what makes CacheHolds fail; the other values are reset along with it.
    g_nameCache.Owner = nullptr;
    g_nameCache.Stamp = 0;
}

QString MakeUniqueResponseName(const QString &BaseName)
{
    // The look-up serves as the test for a name in use and runs without messages, since a miss is
    // the wanted outcome. Each name found moves the table's cursor.
    return MakeUniqueItemName(BaseName, QStringLiteral("No Base Response Name"),
                              [](const QString &name) { return GetResponseIndexByName(name, false); });
}

void FillResponseNameList(QStringList &Items, bool RemoveFilter)
{
    Items.clear();
    Table *t = ResponsesTable();
    if (!TableOpen(t))
        return;
    // The filter is not put back. Without RemoveFilter only the records that pass the current
    // filter are listed.
    if (RemoveFilter)
        t->SetFiltered(false);
    // The names come in the table's current order, and the cursor ends behind the last record.
    for (t->First(); !t->Eof(); t->Next())
        Items << t->FieldByName(FieldNames::Responses::Name).AsString();
}

// ---- Saving and changing ---------------------------------------------------------

QString WebFormDelimiterText(const QString &Delimiter)
{
    // The word in any case becomes a real tab character, which is what SaveResponse stores; any
    // other delimiter passes unchanged.
    if (Delimiter.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("\t");
    return Delimiter;
}

QString WebFormDelimiterChoice(const QString &Delimiter)
{
    // The way back for display: a stored tab character is shown as "Tab", while ";" stays ";" in
    // both directions.
    return Delimiter == QLatin1String("\t") ? QStringLiteral("Tab") : Delimiter;
}

// Returns the key of the stored record, or -1 on failure. Standard exceptions end inside: the
// pending change is cancelled, the error logged and, with ShowErrors, shown. Callers must
// therefore test the result rather than wait for an exception.
int SaveResponse(const ResponseToSave &Response)
{
    Table *t = ResponsesTable();
    try {
        if (!TableOpen(t))
            throw EDatabaseError(QStringLiteral("The Responses table is not open"), DbErrorNotOpen);
        if (Response.IsNew) {
            t->Append();
        } else {
            // The record is searched only when the cursor is not on it already. Editing without
            // this check would overwrite whichever response happens to be current.
            if (t->CurrentKey() != Response.Index &&
                !(theDataModule && theDataModule->LocateResponseByIndex(Response.Index)))
                throw EError(QStringLiteral("Unable to locate the selected Response"));
            t->Edit();
        }
        // Must be read before the fields are filled below, as the new name replaces it.
        const QString oldName = Response.IsNew ? QString() : t->FieldByName(FieldNames::Responses::Name).AsString();
        const QString defaultName = DefaultResponseName();
        // With "Thanks" as the default, changing the response "Thanks" to "Thank you" makes "Thank
        // you" the default. A new response has an empty old name, so it becomes the default only
        // when none is set.
        const bool becomesDefault = oldName == defaultName || defaultName.isEmpty();

        t->FieldByName(FieldNames::Responses::Name).SetAsString(Response.Name);
        t->FieldByName(FieldNames::Responses::Description).SetAsString(Response.Description);
        t->FieldByName(FieldNames::Responses::FieldName).SetAsString(GetFieldParameter(Response.Field));
        t->FieldByName(FieldNames::Responses::Type).SetAsInteger(Response.Type);
        t->FieldByName(FieldNames::Responses::PlainBodySubject).SetAsString(Response.Plain.Subject);
        t->FieldByName(FieldNames::Responses::PlainBody).SetAsString(Response.Plain.Body);
        t->FieldByName(FieldNames::Responses::PlainBodyType).SetAsInteger(Response.Plain.BodyType);
        t->FieldByName(FieldNames::Responses::HTMLBodySubject).SetAsString(Response.HTML.Subject);
        t->FieldByName(FieldNames::Responses::HTMLBody).SetAsString(Response.HTML.Body);
        t->FieldByName(FieldNames::Responses::HTMLBodyType).SetAsInteger(Response.HTML.BodyType);
        t->FieldByName(FieldNames::Responses::AppendOriginalMessage).SetAsBoolean(Response.AppendOriginalMessage);
        AssignMemoFromStrings(t->FieldByName(FieldNames::Responses::Attachments), Response.Attachments);
        AssignMemoFromStrings(t->FieldByName(FieldNames::Responses::WebFormFields), Response.WebFormFields);
        // Turns the choice "Tab" into the character itself; WebFormDelimiterChoice reverses this.
        t->FieldByName(FieldNames::Responses::WebFormDelimiter)
            .SetAsString(WebFormDelimiterText(Response.WebFormDelimiter));
        t->FieldByName(FieldNames::Responses::WebFormEmail).SetAsString(Response.WebFormEmail);
        t->FieldByName(FieldNames::Responses::WebFormFullName).SetAsString(Response.WebFormFullName);
        t->FieldByName(FieldNames::Responses::WebFormSubject).SetAsString(Response.WebFormSubject);
        t->FieldByName(FieldNames::Responses::RelevantProducts).SetAsString(Response.RelevantProducts);
        t->FieldByName(FieldNames::Responses::RelevantProfiles).SetAsString(Response.RelevantProfiles);
        AssignMemoFromStrings(t->FieldByName(FieldNames::Responses::Rules), Response.Rules);
        // Stored as the number of the enumeration value, and the suggestion code casts it back.
        // Renumbering the values would change the meaning of stored responses.
        t->FieldByName(FieldNames::Responses::RulesUsage).SetAsInteger(int(Response.RulesUsage));
        t->FieldByName(FieldNames::Responses::Shortcut).SetAsInteger(Response.Shortcut);
        // Counters and dates start only with a new record; saving an existing one must leave its
        // usage history and token count alone.
        if (Response.IsNew) {
            t->FieldByName(FieldNames::Responses::BayesTokenCount).SetAsInteger(0);
            t->FieldByName(FieldNames::Responses::CreationDate).SetAsDateTime(Now());
            // Stays 0 until IncrementResponseUsage first sets it.
            t->FieldByName(FieldNames::Responses::LastUsedDate).SetAsDateTime(0);
            t->FieldByName(FieldNames::Responses::UsageCount).SetAsInteger(0);
        }
        t->Post();
        // Only a stored change moves the default along with it.
        if (becomesDefault)
            SetDefaultResponseName(Response.Name);
        // Read after the post, which is how the caller learns the key of a new response.
        return int(t->CurrentKey());
    } catch (const std::exception &e) {
        // A failure after Append or Edit leaves the table in that state; cancelling drops the
        // half-filled record and brings the shared table back to browsing. The table may be null
        // here, as the not-open error is also thrown inside the try.
        if (t && t->Active() && t->State() != DataSetState::Browse)
            t->Cancel();
        const QString message = e.what() ? QString::fromUtf8(e.what()) : QString();
        LogError(Routine("SaveResponse"), message);
        if (Response.ShowErrors)
            MessageDlg(ItemSaveErrorText(Response.IsNew, QStringLiteral("response"), message), MsgKind::Error, mbOK);
        return -1;
    }
}

// An unknown index or a closed table is ignored. Errors while writing are not caught here and
// reach the caller.
void IncrementResponseUsage(int Index)
{
    Table *t = ResponsesTable();
    if (!LocateResponseRecord(Index))
        return;
    t->Edit();
    t->FieldByName(FieldNames::Responses::LastUsedDate).SetAsDateTime(Now());
    t->FieldByName(FieldNames::Responses::UsageCount)
        .SetAsInteger(t->FieldByName(FieldNames::Responses::UsageCount).AsInteger() + 1);
    // This write moves the stamp too, so a remembered name is looked up afresh afterwards.
    t->Post();
}

bool ValidateResponseName(const QString &Name, bool ShowMessage)
{
    return ValidateItemName(Name, ShowMessage, QStringLiteral("Response"));
}

// An Index above 0 names the response; any other value means the table's current record. A missing
// record is thrown to the caller, while errors during the renaming itself are shown and give
// false. False also covers a cancelled prompt and an unchanged name.
bool RenameResponse(int Index)
{
    Table *t = ResponsesTable();
    const QString notFound = QStringLiteral("Unable to locate the selected Response item");
    if (!TableOpen(t))
        throw EError(notFound);
    if (Index > 0) {
        if (!(theDataModule && theDataModule->LocateResponseByIndex(Index)))
            throw EError(notFound);
    } else if (!CurrentRecordExists(*t)) {
        throw EError(notFound);
    }
    try {
        const QString oldName = t->FieldByName(FieldNames::Responses::Name).AsString();
        const QString prompt = QStringLiteral("Specify a new name for the item, ") + oldName;
        // The prompt starts with the present name, so confirming it at once counts as no change
        // below.
        QString answer = oldName;
        if (!AskValidItemName(QStringLiteral("Rename Response"), prompt, answer,
                              [](const QString &name) { return ValidateResponseName(name, true); }))
            return false;
        if (SameText(answer, oldName))
            return false;
        // Has to be settled before the new name is written. The test for an empty name keeps a
        // nameless response from matching an unset default and becoming the default by its
        // renaming.
        const bool wasDefault = !oldName.isEmpty() && SameText(oldName, DefaultResponseName());
        t->Edit();
        t->FieldByName(FieldNames::Responses::Name).SetAsString(answer);
        t->Post();
        if (wasDefault)
            SetDefaultResponseName(answer);
        return true;
    } catch (const std::exception &e) {
        if (t->Active() && t->State() != DataSetState::Browse)
            t->Cancel();
        const QString message = QString::fromUtf8(e.what());
        LogError(Routine("RenameResponse"), message);
        MessageDlg(QStringLiteral("An error was encountered renaming your response: ") + message, MsgKind::Error, mbOK);
        return false;
    }
}

// ---- Reply subject and standard fields ------------------------------------------------

QString GetDefaultReplySubject()
{
    LiveSettings &settings = Options();
    // An empty setting is filled with the standard subject and stays filled, so this look-up can
    // change the settings.
    if (settings.DefaultResponseSubject.isEmpty())
        settings.DefaultResponseSubject = StandardReplySubject;
    return settings.DefaultResponseSubject;
}

// Adds just the fields whose names are missing. The plain body "Hi" becomes %SALUTATION%, two line
// breaks, %START%Hi, two line breaks and %PROFILE_SIGNATURE%. A second pass finds all three names
// and changes nothing.
QString AddStandardFieldsToBody(const QString &Body, bool HTML)
{
    QString prefix;
    // PosText gives 0 when the name does not occur in the body.
    if (PosText(QStringLiteral("SALUTATION"), Body) == 0)
        prefix = QStringLiteral("%SALUTATION%") + (HTML ? QStringLiteral("<P>") : CRLF + CRLF);
    if (PosText(QStringLiteral("START"), Body) == 0)
        prefix += QStringLiteral("%START%");
    const bool addSignature = PosText(QStringLiteral("PROFILE_SIGNATURE"), Body) == 0;

    QString result = Body;
    // HTML text has to go inside the document's body, so a helper finds the place; plain text
    // simply gets the prefix in front.
    if (!prefix.isEmpty())
        result = HTML ? InsertAtHtmlBodyStart(result, prefix) : prefix + result;
    if (addSignature) {
        if (HTML)
            result = InsertAtHtmlBodyEnd(result, QStringLiteral("<P>%PROFILE_SIGNATURE%"));
        else
            result += CRLF + CRLF + QStringLiteral("%PROFILE_SIGNATURE%");
    }
    return result;
}

QString AddStandardFieldsIfEnabled(const QString &Body, bool HTML)
{
    return Options().AddSalutationAndSignatureIfNotDefined ? AddStandardFieldsToBody(Body, HTML) : Body;
}

// ---- Chooser list items -----------------------------------------------------------------

QString EncodeRecentResponseItem(int Index, const QString &Name, const QString &Description, int ImageIndex)
{
    // Gives for example "12~Thanks~Short reply~3". Nothing is escaped, and the decoder splits at
    // each of the first three tildes, so the order and number of parts must stay in step with it.
    return QString::number(Index) + QLatin1Char('~') + Name + QLatin1Char('~') + Description + QLatin1Char('~')
        + QString::number(ImageIndex);
}

void DecodeRecentResponseItem(const QString &Item, int &Index, QString &Name, QString &Description, int &ImageIndex)
{
    QString rest = Item;
    // Cuts the text up to the next tilde off the front of rest. Without a tilde it returns what is
    // left and empties rest, so later calls give empty strings.
    auto take = [&rest]() {
        const int tilde = rest.indexOf(QLatin1Char('~'));
        QString part;
        if (tilde < 0) {
            part = rest;
            rest.clear();
        } else {
            part = rest.left(tilde);
            rest = rest.mid(tilde + 1);
        }
        return part;
    };
    // A short item still decodes: "12~Thanks" gives index 12, name "Thanks", an empty description
    // and the email image. An index that is no number becomes -1.
    Index = StrToIntDef(take(), -1);
    Name = take();
    Description = take();
    // Everything behind the third tilde must be one number; otherwise the email image is used.
    ImageIndex = StrToIntDef(rest, ResponseImageEmail);
}

void AddResponseItemToEncodedList(QStringList &List, int Index, const QString &Name, const QString &Description,
                                  int Type, bool InsertAtTop, int Slot)
{
    const QString routine = QStringLiteral("AddCurrentResponseToEncodedList");
    const QString item =
        EncodeRecentResponseItem(Index, Name, Description, Type == 1 ? ResponseImageWebForm : ResponseImageEmail);
    // A Slot of 0 or more takes precedence over InsertAtTop: the item there is replaced and the
    // list keeps its length. A slot past the end throws instead of growing the list.
    if (Slot >= 0) {
        if (Slot >= List.size())
            throw EError(QStringLiteral("List index out of bounds (%1)").arg(Slot));
        List[Slot] = item;
        Log(Routine(routine), QStringLiteral("Overwriting %1 with: %2").arg(Slot).arg(item));
    } else if (InsertAtTop) {
        List.insert(0, item);
        Log(Routine(routine), QStringLiteral("Inserting at top: %1").arg(item));
    } else {
        List.append(item);
        Log(Routine(routine), QStringLiteral("Adding at top: %1").arg(item));
    }
    Log(Routine(routine), QStringLiteral("Dest count: %1").arg(List.size()));
}

void AddCurrentResponseToEncodedList(QStringList &List, const QString &Label, bool InsertAtTop, int Slot)
{
    Q_UNUSED(Label)
    Table *t = ResponsesTable();
    // The fields below are read from the current record, so there must be one; otherwise this
    // throws and List stays as it was.
    if (!t || !CurrentRecordExists(*t))
        throw EError(QStringLiteral("No response is selected"));
    AddResponseItemToEncodedList(List, t->FieldByName(FieldNames::Responses::Index).AsInteger(),
                                 t->FieldByName(FieldNames::Responses::Name).AsString(),
                                 t->FieldByName(FieldNames::Responses::Description).AsString(),
                                 t->FieldByName(FieldNames::Responses::Type).AsInteger(), InsertAtTop, Slot);
}

// ---- Drivers ------------------------------------------------------------------------------

int RunResponseWizard(int Index, bool AsNew, const QString &Subject, const QString &Body)
{
    Table *t = ResponsesTable();
    bool located = false;
    if (Index > 0) {
        located = TableOpen(t) && theDataModule->LocateResponseByIndex(Index);
        // A missing response is an error only when the open table has records. With a closed or
        // empty table the wizard opens with nothing loaded.
        if (!located && TableOpen(t) && !t->IsEmpty())
            throw EError(QStringLiteral("Unable to locate the selected Response item"));
    }
    std::unique_ptr<ResponseWizardHandle> wizard = Services().responseWindows->NewResponseWizard();
    wizard->SetAsNew(AsNew);
    if (located && !wizard->LoadCurrentResponse())
        throw EError(QStringLiteral("Unable to load the selected Response item"));
    // An empty Body skips the prefilling altogether, even if a Subject was given.
    if (AsNew && !Body.isEmpty())
        wizard->PrefillText(Subject, Body);
    if (!AsNew)
        wizard->StartAndAdvance();

    // Relies on the accepted wizard leaving the table on the response concerned, since the index
    // comes from the current key.
    auto result = [&](bool ok) { return ok && TableOpen(t) ? int(t->CurrentKey()) : -1; };
    ++g_wizardsShowing;
    // Lowers the count on every way out, including an exception from Execute; otherwise
    // ResponseWizardIsOpen would stay true.
    const auto shown = qScopeGuard([] { --g_wizardsShowing; });
    try {
        return result(wizard->Execute());
    } catch (const EVandorError &e) {
        // The HTML editor may fail on first use; the wizard gets one more go.
        if (PosText(QStringLiteral("MSHTML"), e.message()) == 0)
            throw;
        // The same wizard object is run again, so what was loaded or prefilled above is not
        // repeated. A second failure goes to the caller.
        return result(wizard->Execute());
    }
}

bool ResponseWizardIsOpen() { return g_wizardsShowing > 0; }

// False stands for a cancelled wizard; a response that cannot be located or loaded throws instead.
bool EditResponse(int Index) { return RunResponseWizard(Index, false, QString(), QString()) >= 0; }

bool CreateResponseFromText(int Index, const QString &Subject, const QString &Body)
{
    return NewResponseFromText(Index, Subject, Body) >= 0;
}

// An Index above 0 loads that response first, but the wizard still runs as new. Returns the
// resulting key or -1.
int NewResponseFromText(int Index, const QString &Subject, const QString &Body)
{
    QString subject = Subject;
    QString body = Body;
    if (!body.isEmpty()) {
        // The text is treated as plain, so the standard fields are joined with line breaks instead
        // of HTML tags.
        body = AddStandardFieldsToBody(body, false);
        // The default reply subject is supplied only along with a body; with neither, both stay
        // empty.
        if (subject.isEmpty())
            subject = GetDefaultReplySubject();
    }
    return RunResponseWizard(Index, true, subject, body);
}

bool ShowResponseListEditor(int Page)
{
    std::unique_ptr<ResponseListEditorHandle> editor = Services().responseWindows->NewResponseListEditor();
    // Page 0 and page 1 choose the page directly, and any other value reopens the last one. If the
    // editor was closed on page 1, a call with -1 opens page 1 again; on the very first call it
    // opens page 0.
    if (Page == 0 || ResponseListEditorPage < 0)
        ResponseListEditorPage = 0;
    if (Page == 1)
        ResponseListEditorPage = 1;
    editor->SetActivePage(ResponseListEditorPage);
    const bool ok = editor->Execute();
    // Remembered even when the editor was cancelled.
    ResponseListEditorPage = editor->ActivePage();
    return ok;
}
