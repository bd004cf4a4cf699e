/*
 * Builds small modal dialogs for responding options, a text snippet, address entry and stationery
 * choice, plus functions that run most of them. Such a function creates its dialog on the stack,
 * fills it, runs exec and copies results to the caller's variables only on mrOK, so Cancel leaves
 * them as they were. Checks sit in FormCloseQuery: any result but mrOK passes at once, and
 * returning false for mrOK keeps the dialog open. Two dialogs keep state another way: the
 * responding options go straight into Options() during FormCloseQuery, and the stationery dialog's
 * own file list is saved by its destructor, however it was closed.
 */
#include "settings/ui/OtherOptionDialogs.h"
#include "platform/DesktopFont.h"
#include "platform/ProgramServices.h"
#include "shared/Desktop.h"
#include "settings/HelpTopics.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "settings/SubsystemServices.h"
#include "settings/MainServices.h"
#include "settings/ui/OptionsDialog.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/FontComboBox.h"
#include "shared/ui/GlyphButton.h"
#include "platform/Hourglass.h"
#include "settings/StationeryList.h"
#include "shared/FileRoutines.h"
#include "shared/ui/ListBoxRoutines.h"
#include "settings/ui/SettingsControls.h"
#include <QLineEdit>
#include <QListWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QScopeGuard>

// ---- Responding options -------------------------------------------------------------------

const int RespondingOptionsDialog::AnimationSpeeds[6] = {12, 25, 50, 100, 200, 500};

// Builds the controls and then fills them from Options(), once, at construction. An instance that
// is kept would therefore not notice later changes to the settings; RunRespondingOptions makes a
// new one for each run.
RespondingOptionsDialog::RespondingOptionsDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgRespondingOptions"));
    setWindowTitle(QStringLiteral("Responding Dialog Options"));
    const LiveSettings &o = Options();
    auto *v = new QVBoxLayout(this);
    const auto check = [this](const QString &caption, const char *name, QWidget *parent) {
        Q_UNUSED(this)
        return Named(new QCheckBox(caption, parent), name);
    };
    auto *qt = new QGroupBox(QStringLiteral("Quick Text Options"), this);
    auto *q = new QVBoxLayout(qt);
    chkExpandAllQTFolders = check(QStringLiteral("Always expand all folders in Quick Text list"), "chkExpandAllQTFolders", qt);
    chkHighlightQTItemsWithKeywords = check(QStringLiteral("Highlight Quick Text items that have matching keywords"),
                                            "chkHighlightQTItemsWithKeywords", qt);
    chkAutomaticQTFiltering = check(QStringLiteral("Filter Quick Text items as I type the search text"),
                                    "chkAutomaticQTFiltering", qt);
    q->addWidget(chkExpandAllQTFolders);
    q->addWidget(chkHighlightQTItemsWithKeywords);
    q->addWidget(chkAutomaticQTFiltering);
    v->addWidget(qt);
    auto *display = new QGroupBox(QStringLiteral("Display Options"), this);
    auto *d = new QGridLayout(display);
    d->addWidget(new QLabel(QStringLiteral("Animation speed when docked panels pop out:"), display), 0, 0);
    cmbDockedPanelsAnimationSpeed = Named(new QComboBox(display), "cmbDockedPanelsAnimationSpeed");
    // The captions stand in the order of AnimationSpeeds, because the row number is used as the
    // index into that array in both directions. Adding or moving a caption means changing the
    // array, and the loops and range checks that use 6, as well.
    cmbDockedPanelsAnimationSpeed->addItems({QStringLiteral("Very Slow"), QStringLiteral("Slow"),
                                             QStringLiteral("Typical"), QStringLiteral("Fast"),
                                             QStringLiteral("Very Fast"), QStringLiteral("Instantaneous")});
    d->addWidget(cmbDockedPanelsAnimationSpeed, 0, 1);
    chkAutomaticallyShowOriginalMessage = check(QStringLiteral("Display original message when responding to each message"),
                                                "chkAutomaticallyShowOriginalMessage", display);
    chkShowFromField = check(QStringLiteral("Show From field "), "chkShowFromField", display);
    chkShowBccField = check(QStringLiteral("Show BCC field"), "chkShowBccField", display);
    d->addWidget(chkAutomaticallyShowOriginalMessage, 1, 0, 1, 2);
    d->addWidget(chkShowFromField, 2, 0, 1, 2);
    d->addWidget(chkShowBccField, 3, 0, 1, 2);
    v->addWidget(display);
    auto *other = new QGroupBox(QStringLiteral("Other Options"), this);
    auto *ot = new QVBoxLayout(other);
    chkCheckSpellingBeforeSending = check(QStringLiteral("Always check spelling before sending"),
                                          "chkCheckSpellingBeforeSending", other);
    chkAddSalutationAndSignature = check(
        QStringLiteral("Always add Salutation and Signature (even if not specified in Response)"),
        "chkAddSalutationAndSignature", other);
    ot->addWidget(chkCheckSpellingBeforeSending);
    ot->addWidget(chkAddSalutationAndSignature);
    v->addWidget(other);
    auto *font = new QGroupBox(QStringLiteral("Rich Text Editor Font"), this);
    auto *f = new QGridLayout(font);
    chkUnformattedTextSetFont = check(QStringLiteral("Use the following font for all unformatted text:"),
                                      "chkUnformattedTextSetFont", font);
    lblFontName = new QLabel(QStringLiteral("Font:"), font);
    lblFontSize = new QLabel(QStringLiteral("Size:"), font);
    cmbFontName = Named(new FontComboBox(font), "cmbFontName");
    cmbFontName->setMaxVisibleItems(16);
    cmbFontSize = Named(new QComboBox(font), "cmbFontSize");
    cmbFontSize->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                           QStringLiteral("18"), QStringLiteral("24"), QStringLiteral("36")});
    f->addWidget(chkUnformattedTextSetFont, 0, 0, 1, 4);
    f->addWidget(lblFontName, 1, 0);
    f->addWidget(cmbFontName, 1, 1);
    f->addWidget(lblFontSize, 1, 2);
    f->addWidget(cmbFontSize, 1, 3);
    v->addWidget(font);
    // OkCancelButtons returns the layout that holds the two buttons, so Help can be added after
    // them in the same row.
    auto *h = OkCancelButtons(this, btnOK, btnCancel);
    btnHelp = Named(new GlyphButton(this), "btnHelp");
    btnHelp->setText(QStringLiteral("Help"));
    h->addWidget(btnHelp);
    v->addLayout(h);

    chkExpandAllQTFolders->setChecked(o.ExpandAllQTFolders);
    chkHighlightQTItemsWithKeywords->setChecked(o.HighlightQTItemsWithKeywords);
    chkAutomaticQTFiltering->setChecked(o.AutomaticQTFiltering);
    chkAutomaticallyShowOriginalMessage->setChecked(o.AutomaticallyShowOriginalMessage);
    chkShowFromField->setChecked(o.ShowFromField);
    // The box is only disabled, not cleared, when the current sending method takes no custom
    // sender. FormCloseQuery still reads its state, so the stored choice survives until a method
    // that allows it is used again.
    chkShowFromField->setEnabled(o.SendMethodAllowsCustomSender(o.SendMethod));
    chkShowBccField->setChecked(o.ShowBccField);
    chkCheckSpellingBeforeSending->setChecked(o.CheckSpellingBeforeSending);
    chkAddSalutationAndSignature->setChecked(o.AddSalutationAndSignatureIfNotDefined);
    // Starting from no selection lets a stored speed that is not in AnimationSpeeds show as an
    // empty box instead of as some wrong caption. A stored 100 matches index 3 and shows "Fast"; a
    // stored 60 matches nothing and leaves -1.
    cmbDockedPanelsAnimationSpeed->setCurrentIndex(-1);
    for (int i = 0; i < 6; ++i)
        if (AnimationSpeeds[i] == o.DockedPanelsAnimationSpeed)
            cmbDockedPanelsAnimationSpeed->setCurrentIndex(i);
    // The font's name is shown even where the font is not installed (Arial
    // seldom is on Linux): it is what the replies name. Without a font of its
    // own the box offers the desktop's, which unformatted text is shown in
    // then; without a size of its own the list offers 10.
    const bool setFont = !o.UnformattedTextSetFontName.isEmpty();
    const QString fontName = setFont ? o.UnformattedTextSetFontName : DesktopFontFamily();
    cmbFontName->SetFontName(fontName);
    // An empty FontName after SetFontName means the list had no such font. The name is then put in
    // as the first entry and set again, so that OK stores the same name back instead of losing it.
    if (cmbFontName->FontName().isEmpty()) {
        cmbFontName->insertItem(0, fontName);
        cmbFontName->SetFontName(fontName);
    }
    // A stored size counts only together with a stored font name and when above 0; otherwise 10 is
    // used, which is in the list and so can be selected.
    const int fontSize = setFont && o.UnformattedTextSetFontSize > 0 ? o.UnformattedTextSetFontSize : 10;
    cmbFontSize->setCurrentIndex(cmbFontSize->findText(QString::number(fontSize)));
    chkUnformattedTextSetFont->setChecked(setFont);
    // Called once by hand because the signal is connected only below, and setChecked(false) on a
    // box that is already unchecked would emit nothing anyway.
    UpdateFontControls();
    connect(chkUnformattedTextSetFont, &QCheckBox::toggled, this, &RespondingOptionsDialog::UpdateFontControls);
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { Services().optionsDialogHost->ShowHelpTopic(this, HelpTopics::RespondingOptions); });
}

// Enables the font and size controls, with their labels, only while the box above them is checked.
// Their contents are left alone, so unchecking and checking again brings back the same choice.
void RespondingOptionsDialog::UpdateFontControls()
{
    const bool on = chkUnformattedTextSetFont->isChecked();
    // The casts give the elements of the braced list one common type; without them the compiler
    // cannot deduce what the loop runs over.
    for (QWidget *w : {static_cast<QWidget *>(cmbFontName), static_cast<QWidget *>(cmbFontSize),
                       static_cast<QWidget *>(lblFontName), static_cast<QWidget *>(lblFontSize)})
        w->setEnabled(on);
}

// Stores the controls in Options() when the dialog closes with OK, and has no check that refuses.
// While the Options dialog runs this one, Options() is its edited copy, so these values become
// live only when that dialog is closed with OK too.
bool RespondingOptionsDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    LiveSettings &o = Options();
    o.ExpandAllQTFolders = chkExpandAllQTFolders->isChecked();
    o.HighlightQTItemsWithKeywords = chkHighlightQTItemsWithKeywords->isChecked();
    o.AutomaticQTFiltering = chkAutomaticQTFiltering->isChecked();
    o.AutomaticallyShowOriginalMessage = chkAutomaticallyShowOriginalMessage->isChecked();
    o.ShowFromField = chkShowFromField->isChecked();
    o.ShowBccField = chkShowBccField->isChecked();
    o.CheckSpellingBeforeSending = chkCheckSpellingBeforeSending->isChecked();
    o.AddSalutationAndSignatureIfNotDefined = chkAddSalutationAndSignature->isChecked();
    // An unmatched stored speed is kept.
    const int speed = cmbDockedPanelsAnimationSpeed->currentIndex();
    // The row number picks the value: "Typical" is row 2 and stores 50. With nothing selected
    // currentIndex is -1, which must not reach the array.
    if (speed >= 0 && speed < 6)
        o.DockedPanelsAnimationSpeed = AnimationSpeeds[speed];
    // An empty font name is how "no font of its own" is stored, and the constructor checks the box
    // by that test alone. The size is reset along with it so that no stale size stays behind.
    if (chkUnformattedTextSetFont->isChecked()) {
        o.UnformattedTextSetFontName = cmbFontName->currentText();
        o.UnformattedTextSetFontSize = StrToIntDef(cmbFontSize->currentText(), 0);
    } else {
        o.UnformattedTextSetFontName.clear();
        o.UnformattedTextSetFontSize = 0;
    }
    return true;
}

// The settings are already stored when exec returns; the result only tells the caller whether that
// happened.
bool RunRespondingOptions(QWidget *parent)
{
    RespondingOptionsDialog dlg(parent);
    return dlg.exec() == mrOK;
}

// ---- Snippet editor ------------------------------------------------------------------------

SnippetEditDialog::SnippetEditDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgSnippetEdit"));
    setWindowTitle(QStringLiteral("Edit Text"));
    auto *v = new QVBoxLayout(this);
    lblHeading = Named(new QLabel(this), "lblHeading");
    lblHeading->setWordWrap(true);
    memPlain = Named(new QPlainTextEdit(this), "memPlain");
    chkCustomHTML = Named(new QCheckBox(this), "chkCustomHTML");
    memHTML = Named(new QPlainTextEdit(this), "memHTML");
    v->addWidget(lblHeading);
    v->addWidget(memPlain);
    v->addWidget(chkCustomHTML);
    v->addWidget(memHTML);
    v->addLayout(OkCancelButtons(this, btnOK, btnCancel));
    btnOK->setDefault(true);
    // Only the enabled state follows the box. HTML typed before unchecking stays visible and
    // returns if the box is checked again; it is dropped only when OK is pressed with the box
    // unchecked.
    connect(chkCustomHTML, &QCheckBox::toggled, memHTML, &QWidget::setEnabled);
    resize(480, 380);
}

// Edits a text in its plain form and, optionally, its own HTML form. Empty captions leave the
// dialog's defaults in place. Both lists are input and output and change only on OK; an empty
// htmlLines means that there is no custom HTML.
bool ShowSnippetEditDialog(const QString &caption, const QString &heading, const QString &customHtmlCaption,
                           QStringList &htmlLines, QStringList &plainLines, QWidget *parent)
{
    SnippetEditDialog dlg(parent);
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    if (!heading.isEmpty())
        dlg.lblHeading->setText(heading);
    if (!customHtmlCaption.isEmpty())
        dlg.chkCustomHTML->setText(customHtmlCaption);
    dlg.memPlain->setPlainText(plainLines.join(QLatin1Char('\n')));
    dlg.chkCustomHTML->setChecked(!htmlLines.isEmpty());
    // Needed beside setChecked: a new box is already unchecked, so setting it to false emits no
    // toggled signal and the HTML editor would stay enabled.
    dlg.memHTML->setEnabled(!htmlLines.isEmpty());
    dlg.memHTML->setPlainText(htmlLines.join(QLatin1Char('\n')));
    if (dlg.exec() != mrOK)
        return false;
    // Splitting an empty text gives a list with one empty string, not an empty list, so a cleared
    // editor comes back as one blank line.
    plainLines = dlg.memPlain->toPlainText().split(QLatin1Char('\n'));
    // Only an unchecked box gives an empty list. A checked box over an empty editor gives one
    // blank line, which still counts as custom HTML when the list is passed in again.
    htmlLines = dlg.chkCustomHTML->isChecked() ? dlg.memHTML->toPlainText().split(QLatin1Char('\n')) : QStringList();
    return true;
}

// ---- Address list -------------------------------------------------------------------------

AddressListDialog::AddressListDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgAskEmailList"));
    setWindowTitle(QStringLiteral("Specify E-mail Addresses..."));
    auto *v = new QVBoxLayout(this);
    lblMessage = Named(new QLabel(QStringLiteral("Specify the e-mail addresses that you would like to be excluded from "
                                                 "the source address list (add a separate address on each line):"),
                                  this),
                       "lblMessage");
    lblMessage->setWordWrap(true);
    memEmailList = Named(new QPlainTextEdit(this), "memEmailList");
    v->addWidget(lblMessage);
    v->addWidget(memEmailList, 1);
    btnClearAll = Named(new GlyphButton(this), "btnClearAll");
    btnClearAll->setText(QStringLiteral("Clear All"));
    btnPaste = Named(new GlyphButton(this), "btnPaste");
    btnPaste->setText(QStringLiteral("Paste"));
    btnLoadFromFile = Named(new GlyphButton(this), "btnLoadFromFile");
    btnLoadFromFile->setText(QStringLiteral("Load from File..."));
    auto *h = OkCancelButtons(this, btnOK, btnCancel);
    // The three buttons go in at positions 0, 1 and 2, which puts them in this order to the left
    // of OK and Cancel.
    h->insertWidget(0, btnClearAll);
    h->insertWidget(1, btnPaste);
    h->insertWidget(2, btnLoadFromFile);
    v->addLayout(h);
    // QPlainTextEdit::clear also drops the undo history, so the addresses cannot be brought back
    // with Undo; only Cancel keeps the caller's list.
    connect(btnClearAll, &QPushButton::clicked, memEmailList, &QPlainTextEdit::clear);
    connect(btnPaste, &QPushButton::clicked, this, &AddressListDialog::btnPasteClick);
    connect(btnLoadFromFile, &QPushButton::clicked, this, &AddressListDialog::btnLoadFromFileClick);
    resize(520, 360);
}

void AddressListDialog::btnPasteClick()
{
    // Asked first because paste would do nothing, without a word, when the clipboard holds nothing
    // the editor can take.
    if (!memEmailList->canPaste()) {
        MessageDlg(QStringLiteral("Clipboard does not contain text!"), MsgKind::Error, mbOK);
        return;
    }
    memEmailList->paste();
}

// Appends the valid addresses of a text file, one per line, to what the editor already holds.
// Lines that fail the check are skipped silently, and duplicates are not filtered out. The user
// gets a message when the file cannot be read or when no line at all was usable.
void AddressListDialog::btnLoadFromFileClick()
{
    const QString file =
        Services().prompter->OpenFile(QString(), QString(), QStringLiteral("Text Files (*.csv,*.txt)|*.csv;*.txt"));
    // An empty name means that no file was chosen.
    if (file.isEmpty())
        return;
    QString text;
    int added = 0;
    {
        // The inner block limits the lifetime of the hourglass and of the update guard, so both
        // are over before the "No valid e-mails" message is shown.
        const Hourglass busy = ShowHourglass();
        memEmailList->setUpdatesEnabled(false);
        // Repainting for each appended line would be slow with a long file. The guard turns
        // updates on again on every way out, including the early return after a failed read;
        // otherwise the editor would stay frozen.
        const auto updatesBack = qScopeGuard([this] { memEmailList->setUpdatesEnabled(true); });
        if (!ReadTextFile(file, text)) {
            MessageDlg(QStringLiteral("An error was encountered loading your file."), MsgKind::Error, mbOK);
            return;
        }
        for (const QString &line : SplitLines(text)) {
            SmtpAddress address;
            SetSmtpAddressFromText(address, line);
            if (!IsValidEmailAddress(address, true, false))
                continue;
            // The address is written back in the program's own format, so the line in the editor
            // can differ from the line in the file.
            memEmailList->appendPlainText(FormatSmtpAddress(address));
            ++added;
        }
    }
    if (added == 0)
        MessageDlg(QStringLiteral("No valid e-mails were found in the specified file (each address must be on a "
                                  "separate line)."),
                   MsgKind::Information, mbOK);
}

// Checks the lines at OK and builds ResultText, the addresses joined by commas. The first doubtful
// address that the user declines stops the loop and keeps the dialog open for correction.
bool AddressListDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    // Emptied on each attempt, because an earlier OK that was refused halfway may have left some
    // addresses in it.
    ResultText.clear();
    const QStringList lines = memEmailList->toPlainText().split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        SmtpAddress address;
        SetSmtpAddressFromText(address, Trim(raw));
        // Only text with an "@" is checked, so blank lines raise no question. The && order
        // matters: the question is asked only after the address has failed the check.
        if (Pos(QStringLiteral("@"), address.Address) > 0 && !CheckWildcardEmailAddress(address, true, true) &&
            MessageDlg(QStringLiteral("The address, %1, does not appear to be valid.  Are you sure you want to use it?")
                           .arg(address.Address),
                       MsgKind::Confirmation, mbYesNo) != mrYes)
            return false;
        // Pos counts from 1 and gives 0 when nothing is found, so this asks for at least one
        // character before the "@": "a@b" gives 2 and is taken, while a line without "@" gives 0
        // and is left out.
        if (Pos(QStringLiteral("@"), address.Address) > 1)
            ResultText += FormatSmtpAddress(address) + QLatin1Char(',');
    }
    // Each address is added with a comma after it, so "a@x,b@x," loses its last character here.
    // With no address the text is empty and stays so.
    if (ResultText.endsWith(QLatin1Char(',')))
        ResultText.chop(1);
    return true;
}

// Edits a list of addresses, one per line. The result is read from the editor and not from
// ResultText, so lines that FormCloseQuery left out of ResultText, such as those without an "@",
// are still returned here.
bool RunAddressListDialog(const QString &prompt, QStringList &lines, QWidget *parent)
{
    AddressListDialog dlg(parent);
    if (!prompt.isEmpty())
        dlg.lblMessage->setText(prompt);
    dlg.memEmailList->setPlainText(lines.join(QLatin1Char('\n')));
    if (dlg.exec() != mrOK)
        return false;
    // Replaced only after OK. Lines are trimmed and blank ones dropped: " a@x ", "" and "b@x" give
    // two entries.
    lines.clear();
    for (const QString &line : dlg.memEmailList->toPlainText().split(QLatin1Char('\n')))
        if (!Trim(line).isEmpty())
            lines << Trim(line);
    return true;
}

// ---- Stationery picker ------------------------------------------------------------------------

StationeryDialog::StationeryDialog(QWidget *parent) : DialogBase(parent), m_own(LoadOwnStationery())
{
    setObjectName(QStringLiteral("dlgGetStationery"));
    setWindowTitle(QStringLiteral("Select Stationery"));
    resize(620, 420);
    auto *h = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Stationery:"), this));
    lbxFiles = Named(new QListWidget(this), "lbxFiles");
    // Draws a short text for each entry: files without their path, folders by their last part, the
    // special entries as they are. The item itself keeps the full entry, which Selected, Select
    // and the preview depend on, so do not shorten the item's text instead.
    SetOwnerDraw(lbxFiles, [this](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
        const QString entry = index.data().toString();
        QString text = entry;
        int image = -1;
        if (entry == StationeryParentEntry || entry == StationeryOwnEntry) {
            image = 108;
        } else if (IsStationeryFileEntry(entry)) {
            text = ExtractFileNameOnly(entry);
            image = 107;
        } else if (entry != StationeryNoneEntry) {
            text = GetLastFolderName(entry);
            image = 108;
        }
        DrawListItem(lbxFiles, p, option,
                     {.Text = text, .Enabled = true, .ImageIndex = image, .Images = ImageList::Grid, .Shorten = true});
    });
    left->addWidget(lbxFiles, 1);
    auto *b = new QHBoxLayout;
    btnAdd = new GlyphButton(this);
    btnAdd->setText(QStringLiteral("Add..."));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new GlyphButton(this);
    btnRemove->setText(QStringLiteral("Remove"));
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->hide();
    b->addWidget(btnAdd);
    b->addWidget(btnRemove);
    b->addStretch();
    left->addLayout(b);
    h->addLayout(left, 2);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Preview:"), this));
    wbPreview = Named(new QTextBrowser(this), "wbPreview");
    // Keeps the preview on the chosen file: a click on a link in the stationery does not load the
    // link's target.
    wbPreview->setOpenLinks(false);
    right->addWidget(wbPreview, 1);
    chkUseAsDefault = Named(new QCheckBox(QStringLiteral("Use this as my default stationery"), this), "chkUseAsDefault");
    chkUseAsDefault->hide();
    right->addWidget(chkUseAsDefault);
    auto *buttons = OkCancelButtons(this, btnOK, btnCancel);
    btnGetMore = new GlyphButton(this);
    btnGetMore->setText(QStringLiteral("Get More Stationery..."));
    btnGetMore->setObjectName(QStringLiteral("btnGetMore"));
    buttons->insertWidget(0, btnGetMore);
    right->addLayout(buttons);
    h->addLayout(right, 3);

    // OK closes only on a file or "< None >"; a folder entry navigates.
    btnOK->SetModalResult(mrNone);
    // The button no longer closes the dialog by itself, so OK and a double-click take the same
    // path through done, and FormCloseQuery decides whether to close or to open a folder.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOK); });
    // Following the current row and not the mouse click makes the preview change for keyboard
    // moves as well.
    connect(lbxFiles, &QListWidget::currentRowChanged, this, [this] { lbxFilesClick(); });
    connect(lbxFiles, &QListWidget::itemDoubleClicked, this, [this] { done(mrOK); });
    connect(btnAdd, &QPushButton::clicked, this, &StationeryDialog::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &StationeryDialog::btnRemoveClick);
    connect(btnGetMore, &QPushButton::clicked, this, &StationeryDialog::btnGetMoreClick);
}

// Saves the user's own list however the dialog was closed, so files added or removed stay so even
// after Cancel.
StationeryDialog::~StationeryDialog() { SaveOwnStationery(m_own); }

// Fills the list the first time the dialog is shown. Later show events must not do it again, since
// that would throw the user back to the starting folder and the default selection. Without a
// stationery folder the list stays empty until Add fills it with the user's own files.
void StationeryDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_currentFolder = Options().edtStationeryFolder;
    if (m_currentFolder.isEmpty()) {
        ShowInfo(QStringLiteral("You have not specified a stationery folder!"));
        return;
    }
    FillList();
}

// Returns the full entry of the current row, or an empty string when there is none. The entry may
// be a folder or the "none" entry, so callers have to test its kind.
QString StationeryDialog::Selected() const
{
    const QListWidgetItem *item = lbxFiles->currentItem();
    return item ? item->text() : QString();
}

// Makes the entry current, or the first row when the list does not hold it. A caller that must not
// lose the current selection has to look for the entry first, as btnAddClick does.
void StationeryDialog::Select(const QString &entry)
{
    const QList<QListWidgetItem *> found = lbxFiles->findItems(entry, Qt::MatchExactly);
    lbxFiles->setCurrentRow(found.isEmpty() ? 0 : lbxFiles->row(found.first()));
}

// Rebuilds the list for m_currentFolder, so callers set that first. Remove is offered only in the
// user's own list. The default stationery becomes current if it is listed here, otherwise the
// first row does.
void StationeryDialog::FillList()
{
    btnRemove->setVisible(m_currentFolder == StationeryOwnEntry);
    {
        // Without the blocker, clearing the list could report row changes and load previews for
        // entries that are on their way out. It ends before Select, whose signal is wanted.
        const QSignalBlocker blocker(lbxFiles);
        lbxFiles->clear();
        lbxFiles->addItems(StationeryEntries(m_currentFolder, Options().edtStationeryFolder, m_own));
    }
    Select(Options().GetDefaultStationeryFile());
    // Called directly because no row change is reported when there is no row to select; the old
    // preview would then stay on screen.
    lbxFilesClick();
}

// Shows the current entry if it is a stationery file and empties the preview for everything else:
// folders, the "none" entry and no selection.
void StationeryDialog::lbxFilesClick()
{
    Hourglass hourglass = ShowHourglass();
    const QString entry = Selected();
    if (IsStationeryFileEntry(entry))
        wbPreview->setSource(QUrl::fromLocalFile(entry));
    else
        wbPreview->clear();
}

// Adds the picked HTML files to the user's own list, switches the view to that list and selects
// the last usable file picked. A file that is already there is not added twice but is still
// selected.
void StationeryDialog::btnAddClick()
{
    const QStringList files = Services().prompter->OpenFiles(QStringLiteral("Specify an HTML Stationery File"),
                                                             QString(), QStringLiteral("HTML Files|*.htm;*.html"));
    QString last;
    for (const QString &file : files) {
        if (file.isEmpty() || !IsStationeryFileEntry(file))
            continue;
        if (!m_own.contains(file))
            m_own << file;
        last = file;
    }
    SortListBoxItems(m_own);
    m_currentFolder = StationeryOwnEntry;
    FillList();
    // FillList has just selected the default stationery or the first row. Checking first keeps
    // that selection if the new file is not listed, where Select alone would jump to row 0.
    if (!last.isEmpty() && !lbxFiles->findItems(last, Qt::MatchExactly).isEmpty()) {
        Select(last);
        lbxFilesClick();
    }
}

// Takes the current entry out of m_own and rebuilds the view; the file on disk is not touched. An
// entry that is not in m_own changes nothing.
void StationeryDialog::btnRemoveClick()
{
    m_own.removeAll(Selected());
    FillList();
}

void StationeryDialog::btnGetMoreClick()
{
    if (!Services().desktop->OpenUrl(QUrl(StationeryDownloadPage)))
        Services().prompter->Message(SBrowserLaunchError, MsgKind::Warning, mbOK);
}

// Decides what OK or a double-click does. No selection gives a message and stays open, a folder
// entry is opened in the list and stays open, and anything else, including the "none" entry,
// closes the dialog.
bool StationeryDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    const QString entry = Selected();
    if (entry.isEmpty()) {
        ShowInfo(QStringLiteral("You have not made a selection."));
        return false;
    }
    if (!IsStationeryFolderEntry(entry))
        return true;
    // The parent entry is relative, so it is worked out from the folder now shown. Any other
    // folder entry is itself the new value of m_currentFolder.
    m_currentFolder = entry == StationeryParentEntry ? StationeryParentOf(m_currentFolder, Options().edtStationeryFolder)
                                                     : entry;
    FillList();
    return false;
}

// Returns the selected entry as it stands in the list, so fileName can be the "none" entry and
// callers must expect that. When the default is not offered its box stays hidden and unchecked,
// and useAsDefault comes back false.
bool RunStationeryDialog(bool offerDefault, QString &fileName, bool &useAsDefault, QWidget *parent)
{
    StationeryDialog dlg(parent);
    dlg.chkUseAsDefault->setVisible(offerDefault);
    if (dlg.exec() != mrOK)
        return false;
    fileName = dlg.Selected();
    useAsDefault = dlg.chkUseAsDefault->isChecked();
    return true;
}

// ---- Single address ---------------------------------------------------------------------------

AskAddressDialog::AskAddressDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgAskEmail"));
    setWindowTitle(QStringLiteral("Specify Email Address"));
    auto *v = new QVBoxLayout(this);
    lblMessage = Named(new QLabel(QStringLiteral("Specify Email:"), this), "lblMessage");
    // Prompts come from callers and may hold characters such as "<"; as plain text they are shown
    // literally and not taken for markup.
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    v->addWidget(lblMessage);
    auto *g = new QGridLayout;
    edtEmailName = Named(new QLineEdit(this), "edtEmailName");
    edtEmailAddress = Named(new QLineEdit(this), "edtEmailAddress");
    edtEmailAddress->setMinimumWidth(260);
    g->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    g->addWidget(edtEmailName, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("(Optional)"), this), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("E-mail:"), this), 1, 0);
    g->addWidget(edtEmailAddress, 1, 1, 1, 2);
    v->addLayout(g);
    v->addLayout(OkCancelButtons(this, btnOK, btnCancel));
    btnOK->setDefault(true);
}

// Refuses an empty address outright, and one of spaces only counts as empty. An address that fails
// the check can still be used if the user says so. The optional name is not checked.
bool AskAddressDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    const QString email = Trim(edtEmailAddress->text());
    if (email.isEmpty()) {
        ShowInfo(QStringLiteral("You have not specified an e-mail address."));
        return false;
    }
    if (!IsValidEmailAddress(MakeSmtpAddress(email, QString()), true, true) &&
        MessageDlg(QStringLiteral("The e-mail address that you specified does not appear to be valid.  Are you sure you "
                                  "want to use it?"),
                   MsgKind::Confirmation, mbYesNo) != mrYes)
        return false;
    return true;
}

// Asks for one address, starting from the values passed in. The prompt may be a menu or button
// caption, so "&" is removed: "&Forward to" is shown as "Forward to". Name and email are trimmed
// and written back only on OK.
bool RunAskEmailDialog(const QString &prompt, QString &name, QString &email, QWidget *parent)
{
    AskAddressDialog dlg(parent);
    if (!prompt.isEmpty())
        dlg.lblMessage->setText(QString(prompt).remove(QLatin1Char('&')));
    dlg.edtEmailName->setText(name);
    dlg.edtEmailAddress->setText(email);
    if (dlg.exec() != mrOK)
        return false;
    name = Trim(dlg.edtEmailName->text());
    email = Trim(dlg.edtEmailAddress->text());
    return true;
}

// ---- Address change -----------------------------------------------------------------------------

ChangeAddressDialog::ChangeAddressDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgChangeAddress"));
    setWindowTitle(QStringLiteral("Update E-mail Address"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Update the primary email address for a contact "), this));
    auto *g = new QGridLayout;
    edtOldAddress = Named(new QLineEdit(this), "edtOldAddress");
    edtNewAddress = Named(new QLineEdit(this), "edtNewAddress");
    edtNewAddress->setMinimumWidth(260);
    g->addWidget(new QLabel(QStringLiteral("Old Address:"), this), 0, 0);
    g->addWidget(edtOldAddress, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("New Address:"), this), 1, 0);
    g->addWidget(edtNewAddress, 1, 1);
    v->addLayout(g);
    v->addLayout(OkCancelButtons(this, btnOK, btnCancel));
    btnOK->setDefault(true);
}

// Puts the cursor where input is still needed: in the old address if that is empty, otherwise in
// the new one. It runs on every show, so text filled in before the dialog opens decides the box.
void ChangeAddressDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    QLineEdit *target = edtOldAddress->text().isEmpty() ? edtOldAddress : edtNewAddress;
    // A box that has been disabled or hidden cannot take the focus; the dialog's usual focus then
    // stays as it is.
    if (target->isEnabled() && target->isVisibleTo(this))
        target->setFocus();
}
