#pragma once
// Responses: the stored reply templates of the Responses table. The record of
// one format of a response, looking responses up by name or Index (with a
// one-entry cache), unique names, saving, renaming, counting a use, the
// encoded items of the response chooser lists, the standard fields of a new
// body, and the drivers of the response wizard and the list editor.
//
// Every routine works on the data module's Responses table and moves its
// current record; callers that need a particular record afterwards locate it
// again.

#include "fields/FieldCatalogue.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One format (plain or HTML) of a response.
struct ResponseMessage {
    // 0 the format is not supported, 1 it takes the text of the other format,
    // 2 it has its own subject and body.
    int BodyType = 0;
    QString Body;
    QString Subject;
};

// Image numbers of the two kinds of response in the shared image list.
constexpr int ResponseImageWebForm = 159;
constexpr int ResponseImageEmail = 30;

// The page the list editor showed last (0 responses, 1 quick texts; -1 none yet).
extern int ResponseListEditorPage;

// ---- Records ----------------------------------------------------------------------

// Subject and Body emptied, BodyType 1.
void ResetResponseMessage(ResponseMessage &Message);
void ClearResponseMessage(ResponseMessage &Message, int BodyType);
void SetResponseMessage(ResponseMessage &Message, const QString &Body, const QString &Subject, int BodyType);
// Subject and Body are both empty (BodyType does not count).
bool ResponseMessageIsEmpty(const ResponseMessage &Message);

// "RESPONSE:" + the name with blanks as "_" and "%" as "^", trimmed; an empty
// name gives an empty field.
PersonalizationField MakeResponseField(const QString &Name);

// ---- Looking up ---------------------------------------------------------------------

// The Index of the response of that (trimmed) name, compared without case;
// -1 when there is none or the table is closed. A filtered table is searched
// again without its filter (which stays off). With ShowError the user is told
// when nothing was found.
int GetResponseIndexByName(const QString &Name, bool ShowError);
// The Name of the response; empty when there is none.
QString GetResponseNameByIndex(int Index);
// Makes the response current (retrying without the filter); false when missing.
bool LocateResponseRecord(int Index);
// Forgets the remembered look-up. The cache also forgets by itself as soon
// as anything is written to the database.
void ResetResponseNameCache();
// Base, then "Base [2]", "Base [3]" ... until no response has that name
// (compared without case). An empty base raises "No Base Response Name".
QString MakeUniqueResponseName(const QString &BaseName);
// The names of all responses (first to last) into Items; with RemoveFilter
// the table's filter is switched off first.
void FillResponseNameList(QStringList &Items, bool RemoveFilter);

// ---- Saving and changing ------------------------------------------------------------
// The separator between a web form's field names and values: the choice
// "Tab" (any case) is the tab character; anything else is taken as it is.
QString WebFormDelimiterText(const QString &Delimiter);
// The reverse: the tab character as the choice "Tab"; anything else as it is.
QString WebFormDelimiterChoice(const QString &Delimiter);

// When a response is the one offered first for a message (stored as these
// numbers): when the program finds it the most relevant; always, for a message
// matching its rules; always, for a message whose subject holds its web-form
// subject.
enum class ResponseRulesUsage : int { ProgramDecides = 0, AlwaysWhenRulesMatch = 1, BestOnWebFormSubject = 2 };

// Everything SaveResponse writes: every column of the record, and how to
// save it. A list that is not given (null) clears its memo.
struct ResponseToSave {
    bool IsNew = true;   // append a new record; false: edit the one with Index
    int Index = -1;
    int Type = 0;   // 0 an e-mail reply, 1 a web-form reply
    QString Name{};
    QString Description{};
    PersonalizationField Field{};
    ResponseMessage Plain{};
    ResponseMessage HTML{};
    bool AppendOriginalMessage = false;
    const QStringList *Attachments = nullptr;
    const QStringList *WebFormFields = nullptr;
    QString WebFormDelimiter{};   // the choice "Tab" stands for the tab character
    QString WebFormEmail{};
    QString WebFormFullName{};
    QString WebFormSubject{};
    QString RelevantProfiles{};
    QString RelevantProducts{};
    const QStringList *Rules = nullptr;
    ResponseRulesUsage RulesUsage = ResponseRulesUsage::ProgramDecides;
    quint16 Shortcut = 0;
    bool ShowErrors = false;   // a failure is shown to the user (it is always logged)
};

// Appends (IsNew) or edits the response with that Index and writes every
// column. Returns the record's Index, or -1 after an error (shown when
// ShowErrors). The default-response name follows a rename of the default
// response.
int SaveResponse(const ResponseToSave &Response);
// LastUsedDate := now and UsageCount + 1 when the response exists.
void IncrementResponseUsage(int Index);
// Asks for a new name and stores it; Index 0 or less: the current record.
// True when renamed. The default response stays the default.
bool RenameResponse(int Index);
// The trimmed name is not empty and holds none of \ / : * ? " < > |.
bool ValidateResponseName(const QString &Name, bool ShowMessage);

// ---- Reply subject and standard fields ------------------------------------------------

// The DefaultResponseSubject setting, first set to "RE: %MESSAGE_SUBJECT%" when empty.
QString GetDefaultReplySubject();
// %SALUTATION% and %START% in front, %PROFILE_SIGNATURE% at the end, each
// only when the body does not mention its name yet.
QString AddStandardFieldsToBody(const QString &Body, bool HTML);
// The same when the setting AddSalutationAndSignatureIfNotDefined is on.
QString AddStandardFieldsIfEnabled(const QString &Body, bool HTML);

// ---- Chooser list items -----------------------------------------------------------------

// Index~Name~Description~ImageIndex.
QString EncodeRecentResponseItem(int Index, const QString &Name, const QString &Description, int ImageIndex);
// Splits at the first three "~"; Index -1 and ImageIndex 30 when not numbers.
void DecodeRecentResponseItem(const QString &Item, int &Index, QString &Name, QString &Description, int &ImageIndex);
// The item of the Responses table's current record written over List[Slot]
// (Slot >= 0), inserted at the top, or appended. Label is not used.
void AddCurrentResponseToEncodedList(QStringList &List, const QString &Label, bool InsertAtTop, int Slot);
// The same for a response given by its values (Type 1: a web-form response).
void AddResponseItemToEncodedList(QStringList &List, int Index, const QString &Name, const QString &Description,
                                  int Type, bool InsertAtTop, int Slot);

// ---- Drivers of the wizard and the list editor --------------------------------------------

// The response wizard as its driver uses it; the wizard's window implements it.
class ResponseWizardHandle {
public:
    virtual ~ResponseWizardHandle() = default;
    // Whether Finish appends a new response (true) or edits the loaded one.
    virtual void SetAsNew(bool AsNew) = 0;
    // Loads the Responses table's current record; false when it cannot.
    virtual bool LoadCurrentResponse() = 0;
    // An e-mail reply with this subject and plain body whose HTML format uses
    // the plain text, shown on the plain-text page.
    virtual void PrefillText(const QString &Subject, const QString &Body) = 0;
    // The first page, then one press of Next.
    virtual void StartAndAdvance() = 0;
    // Shows the wizard modally; true on OK (the saved record is then current).
    virtual bool Execute() = 0;
};

// The response and quick-text list editor as its driver uses it.
class ResponseListEditorHandle {
public:
    virtual ~ResponseListEditorHandle() = default;
    virtual void SetActivePage(int Page) = 0;
    virtual int ActivePage() const = 0;
    // Shows the editor modally; true on OK.
    virtual bool Execute() = 0;
};

// Runs the wizard on a response (Index > 0) or a new one; returns the Index
// of the saved response or -1.
int RunResponseWizard(int Index, bool AsNew, const QString &Subject, const QString &Body);
// Whether the response wizard is showing (the field START may then be chosen).
bool ResponseWizardIsOpen();
bool EditResponse(int Index);
// A new response copied from Index (when > 0) or from the text given.
bool CreateResponseFromText(int Index, const QString &Subject, const QString &Body);
// The same; the Index of the saved response, or -1.
int NewResponseFromText(int Index, const QString &Subject, const QString &Body);
// Page 0 responses, 1 quick texts, other values the page shown last. True on OK.
bool ShowResponseListEditor(int Page);
