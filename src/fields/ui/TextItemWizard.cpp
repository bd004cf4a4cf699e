/*
 * Provides the steps shared by wizards that edit a stored text item: its name, shortcut, files,
 * plain and HTML bodies, and the profiles and products it is relevant for. The Build functions
 * create page controls and keep them in members, which the Load functions fill and the getters
 * turn back into stored form. Page checks take a Messages flag: LeavePage() runs them with
 * messages, CanFinishEarly() silently. The HTML editor becomes ready late, so steps are held until
 * then and m_lastHtml keeps the text meanwhile.
 */
#include "fields/ui/TextItemWizard.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "fields/Responses.h"
#include "fields/ShortcutKeys.h"
#include "fields/StoredItemNames.h"
#include "fields/ui/WizardPageParts.h"
#include "htmledit/ui/HtmlEditor.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "settings/ReplyFont.h"
#include "shared/ui/ControlRoutines.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

TextItemWizard::TextItemWizard(QWidget *parent, HtmlForm form, int cancelAfterPage, const QString &cancelQuestion)
    : WizardDialog(parent, FinishButton::BesideNext), m_htmlForm(form), m_cancelAfterPage(cancelAfterPage),
      m_cancelQuestion(cancelQuestion)
{
}

// ---- Page parts ---------------------------------------------------------------------------

QWidget *TextItemWizard::NewHtmlEditorPanel(QWidget *page)
{
    pnlHTMLEditor = Named(new QWidget(page), "pnlHTMLEditor");
    pnlHTMLEditor->setMinimumHeight(160);
    // Constructed with the panel as parent, the layout installs itself there, so no pointer is
    // needed. It has to exist before CreateHtmlEditor(), which adds the editor to it.
    new QVBoxLayout(pnlHTMLEditor);
    pnlHTMLEditor->layout()->setContentsMargins(0, 0, 0, 0);
    CreateHtmlEditor();
    return pnlHTMLEditor;
}

void TextItemWizard::BuildFilesPage(QWidget *page)
{
    // The page is built by a shared function; the members keep its controls, so LoadFiles() and
    // Files() need this call first.
    FileListPage parts = BuildFileListPage(page, this);
    lbxFiles = parts.list;
    btnAddFiles = parts.add;
    btnAddCustomFile = parts.addCustom;
    btnModifyFile = parts.modify;
    btnRemoveFile = parts.remove;
}

void TextItemWizard::BuildProfilesPage(QWidget *page, const QString &allCaption, const QString &specifyCaption)
{
    // The leading :: is needed: without it the name would find this member function instead of the
    // free one.
    RelevancePage parts = ::BuildProfilesPage(page, allCaption, specifyCaption);
    rdbAllProfiles = parts.all;
    rdbSpecifyProfiles = parts.specify;
    cbxProfiles = parts.list;
}

void TextItemWizard::BuildProductsPage(QWidget *page, const QString &noneCaption)
{
    RelevancePage parts = ::BuildProductsPage(page, noneCaption);
    rdbNotProduct = parts.none;
    rdbAnyProduct = parts.any;
    rdbSpecifiedProducts = parts.specify;
    cbxProducts = parts.list;
}

void TextItemWizard::ConnectBodyChoices()
{
    // Switching between two buttons of a group emits toggled for each of them, so the updates run
    // twice. They read the buttons' current state rather than the signal's argument.
    for (QRadioButton *r : {rdbPlainText, rdbPlainTextDisabled, rdbHTMLUseDefault, rdbHTML, rdbHTMLDisabled})
        connect(r, &QRadioButton::toggled, this, [this] {
            UpdateBodyControls();
            UpdateStep();
        });
}

// ---- Stored parts -------------------------------------------------------------------------

void TextItemWizard::LoadFiles(const QString &stored)
{
    lbxFiles->clear();
    // Empty lines give no row, so an empty stored text leaves the list empty.
    for (const QString &f : SplitLines(stored))
        if (!f.isEmpty())
            AddFileItem(lbxFiles, f);
}

void TextItemWizard::LoadRelevance(const QString &profiles, const QString &products)
{
    LoadProfiles(rdbAllProfiles, rdbSpecifyProfiles, cbxProfiles, profiles);
    LoadProducts(rdbNotProduct, rdbAnyProduct, rdbSpecifiedProducts, cbxProducts, products);
}

QStringList TextItemWizard::Files() const { return ListItemValues(lbxFiles); }

// An empty result stands for all profiles. "Specify" with nothing checked would give the same
// empty text and silently mean all, which is why CheckProfilesPage() refuses that state.
QString TextItemWizard::RelevantProfiles() const
{
    return rdbAllProfiles->isChecked() ? QString() : CheckedIndexList(cbxProfiles);
}

// Three stored forms: empty for no product, the fixed word Any_Product, or the checked entries. As
// with profiles, an empty checked list would read as another choice, so CheckProductsPage() has to
// refuse it.
QString TextItemWizard::RelevantProducts() const
{
    return rdbNotProduct->isChecked()   ? QString()
           : rdbAnyProduct->isChecked() ? QStringLiteral("Any_Product")
                                        : CheckedIndexList(cbxProducts);
}

namespace {

// A relevance page in use (Used) whose "only the following" choice
// (Specify) is taken needs a checked entry in List; Kinds names the entries.
bool CheckRelevance(bool Messages, bool Used, const QRadioButton *Specify, const QListWidget *List, const char *Kinds,
                    const QString &Item)
{
    // An unused page passes whatever its controls hold, so a stored choice cannot block the wizard
    // when the option behind the page is off.
    if (!Used || !Specify->isChecked() || !CheckedIndexList(List).isEmpty())
        return true;
    if (Messages)
        Services().prompter->Message(QStringLiteral("You have not selected any %1 that %2 is relevant for")
                                         .arg(QLatin1String(Kinds), Item),
                                     MsgKind::Error, mbOK);
    return false;
}

} // namespace

bool TextItemWizard::CheckProfilesPage(bool Messages, const QString &item)
{
    return CheckRelevance(Messages, Options().HasMultipleProfiles(), rdbSpecifyProfiles, cbxProfiles, "Profiles", item);
}

bool TextItemWizard::CheckProductsPage(bool Messages, const QString &item)
{
    return CheckRelevance(Messages, Options().GuessProductsEnabled(), rdbSpecifiedProducts, cbxProducts, "Products",
                          item);
}

// Returns the trimmed name in both modes but rewrites the edit only when messages are allowed. A
// silent check runs while the user types, and writing the text back then would remove the space
// just typed after "My" before the next word could follow.
QString TextItemWizard::TrimmedName(bool Messages)
{
    if (Messages)
        edtName->setText(Trim(edtName->text()));
    return Trim(edtName->text());
}

// The empty name is handled here because its message names the item; other rules are left to
// validate, which gets the same Messages flag and so stays silent in a silent check.
bool TextItemWizard::CheckNameGiven(bool Messages, const QString &name, const QString &item,
                                    bool (*validate)(const QString &Name, bool ShowMessage))
{
    if (name.isEmpty()) {
        if (Messages)
            Services().prompter->Message(QStringLiteral("You have not specified a name for %1").arg(item), MsgKind::Error,
                                         mbOK);
        return false;
    }
    return validate(name, Messages);
}

bool TextItemWizard::CheckNameFree(bool Messages, const QString &name, Table &items, const QString &column,
                                   const QString &kind)
{
    // A negative result means that no other item has this name.
    if (OtherItemWithValue(items, column, name, m_editedIndex) < 0)
        return true;
    if (Messages)
        Services().prompter->Message(QStringLiteral("You already have %1 of the name, ").arg(kind) + name +
                                         QStringLiteral(".  Please specify a new name"),
                                     MsgKind::Error, mbOK);
    return false;
}

// A shortcut must be unique across responses and quick texts together. The item's own table is
// searched first, with m_editedIndex; the other table is searched without it, because that index
// belongs to the item's own kind.
bool TextItemWizard::CheckShortcutFree(bool Messages, ItemKind kind)
{
    const int shortcut = KeySequenceToShortcut(hkyShortcut->keySequence());
    // Zero means that no shortcut is set, and many items may have none.
    if (shortcut == 0)
        return true;
    const bool response = kind == ItemKind::Response;
    Table &responses = *theDataModule->tblResponses;
    Table &quickTexts = *theDataModule->tblQuickText;
    // The item that has it, by kind and name: the response wizard names
    // another response "the response", the quick-text wizard "the Response".
    // A silent check (run at every keystroke) stops once it knows of the
    // clash: looking the name up moves the table's cursor.
    QString usedBy;
    const int other = OtherItemWithValue(response ? responses : quickTexts,
                                         response ? FieldNames::Responses::Shortcut : FieldNames::QuickText::Shortcut,
                                         shortcut, m_editedIndex);
    if (other >= 0 && !Messages) {
        return false;
    } else if (other >= 0 && response) {
        usedBy = QStringLiteral("the response, ") + GetResponseNameByIndex(other);
    } else if (other >= 0) {
        // The name is read from the record the table stands on, so the locate call must succeed
        // first; if it fails, the message goes out without a name.
        usedBy = QStringLiteral("the Quick Text item, ") +
                 (theDataModule->LocateQuickTextByIndex(other)
                      ? quickTexts.FieldByName(FieldNames::QuickText::Name).AsString()
                      : QString());
    } else if (response && theDataModule->LocateQuickTextByShortcut(shortcut)) {
        // The locate call in the condition has already moved the table to the clashing record, so
        // its name can be read directly.
        usedBy = QStringLiteral("the Quick Text item, ") + quickTexts.FieldByName(FieldNames::QuickText::Name).AsString();
    } else if (!response && theDataModule->LocateResponseByShortcut(shortcut)) {
        usedBy = QStringLiteral("the Response, ") + responses.FieldByName(FieldNames::Responses::Name).AsString();
    } else {
        return true;
    }
    if (Messages)
        Services().prompter->Message(QStringLiteral("This keyboard shortcut is already used by ") + usedBy +
                                         QStringLiteral(".  Please specify a new keyboard shortcut."),
                                     MsgKind::Error, mbOK);
    return false;
}

// ---- The body ----------------------------------------------------------------------------

void TextItemWizard::UpdateBodyControls()
{
    const bool plain = rdbPlainText->isChecked();
    // The casts give the list a single element type, without which the loop would not compile for
    // these different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(memPlainText), static_cast<QWidget *>(lnkPlainEdit),
                       static_cast<QWidget *>(lnkPlainPreview)})
        w->setEnabled(plain);
    const bool html = rdbHTML->isChecked();
    pnlHTMLEditor->setEnabled(html);
    lnkHTMLEdit->setEnabled(html);
    // With the default choice the HTML is made from the plain text, so it can be previewed
    // although it cannot be edited.
    lnkHTMLPreview->setEnabled(html || rdbHTMLUseDefault->isChecked());
}

void TextItemWizard::TakePlainTextAsHtml() { SetEditorHtml(PlainAsHtml()); }

// Without a plain text body there is nothing to derive HTML from and the item would have no body
// at all, so both alternatives are disabled and own HTML is selected, starting from the present
// plain text. With plain text, the three choices stay open.
void TextItemWizard::ArriveOnHtmlPage()
{
    const bool plain = rdbPlainText->isChecked();
    rdbHTMLUseDefault->setEnabled(plain);
    rdbHTMLDisabled->setEnabled(plain);
    if (!plain && !rdbHTML->isChecked()) {
        rdbHTML->setChecked(true);
        TakePlainTextAsHtml();
    }
    // Refreshes the derived HTML, as the plain text may have changed since the last visit. When
    // own HTML is chosen this must not run, or it would overwrite the user's work; that also
    // covers the case above, which has just taken the text.
    if (!rdbHTML->isChecked())
        TakePlainTextAsHtml();
    UpdateBodyControls();
}

void TextItemWizard::CreateHtmlEditor()
{
    HTMLEditor = Named(new HtmlEditor(pnlHTMLEditor), "HTMLEditor");
    pnlHTMLEditor->layout()->addWidget(HTMLEditor);
    // Text the HTML names no font for shows as the replies made from it will.
    const ReplyFont font = ReplyDefaultFont();
    HTMLEditor->SetDefaultFont(font.family, font.points);
    // The editor creates its document a while after it is made (seconds on a
    // busy machine, and its waits leave the user's clicks queued): the wizard
    // takes no step until then.
    SetStepsHeld(true);
    setCursor(Qt::BusyCursor);
    connect(HTMLEditor, &HtmlEditor::OnCreate, this, [this] {
        // A repeated signal must not write m_lastHtml again, as that would replace what the user
        // has typed since.
        if (m_htmlReady)
            return;
        m_htmlReady = true;
        // Still empty means that no HTML was set while the editor was loading, so it starts from
        // the plain text.
        if (m_lastHtml.isEmpty())
            m_lastHtml = PlainAsHtml();
        HTMLEditor->WriteDocumentSource(EditorDocument(m_lastHtml));
        // Loading is not an edit. The cleared flag lets EditorHtml() return the stored text until
        // the user changes something.
        HTMLEditor->SetDirty(false);
        ReleaseSteps();
    });
    // An editor that never gets its document (its render process lost on
    // the way) holds the wizard no longer than a load may take.
    QTimer::singleShot(int(std::lround(HTMLEditor->Timeout() * 1000)), this, [this] {
        // In the normal case the steps were released long before and nothing is left to do. When
        // time does run out, m_htmlReady stays false, so an editor that becomes ready later still
        // gets its text.
        if (!StepsHeld())
            return;
        Log(Routine("TextItemWizard"), QStringLiteral("The HTML editor did not get ready; the wizard goes on without it"));
        ReleaseSteps();
    });
}

// Both the ready editor and the timeout come here, so m_releasing keeps a second call from
// starting another EndHold() chain. The zero timer lets the calling handler return before the
// steps are released.
void TextItemWizard::ReleaseSteps()
{
    if (!StepsHeld() || m_releasing)
        return;
    m_releasing = true;
    QTimer::singleShot(0, this, &TextItemWizard::EndHold);
}

void TextItemWizard::EndHold()
{
    if (HTMLEditor && HTMLEditor->IsWaiting()) {
        // Polls every 10 ms until the editor stops waiting. m_releasing stays set meanwhile, so no
        // second chain can start.
        QTimer::singleShot(10, this, &TextItemWizard::EndHold);
        return;
    }
    // Clicks made during the editor's last wait are still queued: they come
    // out now, at the disabled buttons, and are lost.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    // processEvents() can run handlers that delete the wizard. The guarded pointer notices that,
    // and then no member may be touched any more.
    const QPointer<TextItemWizard> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;
    // Cleared only after the queued events have run, so that a timeout among them cannot start a
    // second release. The buttons are enabled last, since clicks delivered before that are meant
    // to be lost.
    m_releasing = false;
    unsetCursor();
    SetStepsHeld(false);
}

// A fragment is wrapped into a whole document for the editor. EditorHtml() reads back only the
// body in that form, so the wrapper does not end up in the stored text.
QString TextItemWizard::EditorDocument(const QString &Html) const
{
    return m_htmlForm == HtmlForm::Document ? Html : QStringLiteral("<HTML><BODY>") + Html + QStringLiteral("</BODY></HTML>");
}

void TextItemWizard::SetEditorHtml(const QString &Html)
{
    // Until the editor is ready the text waits here; it is shown then.
    m_lastHtml = Html;
    if (m_htmlReady && HTMLEditor) {
        HTMLEditor->WriteDocumentSource(EditorDocument(Html));
        HTMLEditor->SetDirty(false);
    }
}

// Unless the user has edited it, the text comes back from m_lastHtml exactly as it was set, not as
// the editor would write it out. Before the editor is ready this is also the only copy.
QString TextItemWizard::EditorHtml() const
{
    const bool changed = m_htmlReady && HTMLEditor && HTMLEditor->IsDirty();
    if (!changed)
        return m_lastHtml;
    return m_htmlForm == HtmlForm::Document ? HTMLEditor->GetSource() : HTMLEditor->GetBodySource();
}

// ---- Steps --------------------------------------------------------------------------------

void TextItemWizard::StartOnSecondStep()
{
    // Goes by way of page 0 and GoNext() instead of naming a page, so the second step is whichever
    // page GoNext() chooses.
    SetActivePage(0);
    UpdateStep();
    GoNext();
}

void TextItemWizard::StartOnPlainText(int Page, const QString &Text)
{
    SetActivePage(Page);
    rdbPlainText->setChecked(true);
    memPlainText->setPlainText(Text);
    rdbHTMLUseDefault->setChecked(true);
    // Takes no argument and converts what the page holds, so the plain text must be in place by
    // now.
    TakePlainTextAsHtml();
    // Called directly because setChecked() on a button that is already checked emits no signal,
    // and the controls would then keep their old state.
    UpdateBodyControls();
    UpdateStep();
    FocusFirstControl();
}

bool TextItemWizard::LeavePage(int page) { return CheckPage(page, true); }

// True once the user has reached FirstFinishingPage() and every page of the sequence passes its
// silent check, including pages not visited yet. With a first finishing page of 2, page 1 answers
// false without checking anything.
bool TextItemWizard::CanFinishEarly() const
{
    if (ActivePage() < FirstFinishingPage())
        return false;
    // CheckPage() is not const, so the cast is needed to call it here. Passing false asks for no
    // messages, and in that mode TrimmedName() leaves the edit alone.
    auto *self = const_cast<TextItemWizard *>(this);
    for (int page : PageSequence())
        if (!self->CheckPage(page, false))
            return false;
    return true;
}

// Asks before a new item is thrown away, and only a No keeps the wizard open. The conditions are
// tested in order, so the question appears only on Cancel, for a new item, past m_cancelAfterPage:
// with a value of 1, page 1 closes at once and page 2 asks.
bool TextItemWizard::FormCloseQuery(int result)
{
    return !(result == mrCancel && m_asNew && ActivePage() > m_cancelAfterPage &&
             Services().prompter->Message(m_cancelQuestion, MsgKind::Confirmation, mbYesNo) == mrNo);
}
