/*
 * Builds and runs three small modal dialogs: responding options, a plain and HTML text pair, and a
 * list of e-mail addresses. The first edits the shared object returned by Options(): its
 * constructor loads the controls from it and FormCloseQuery writes them back when the result is
 * mrOK. The other two work on string lists passed by reference, which their functions load before
 * exec and replace only after mrOK. Each dialog lives on the stack of the function that runs it,
 * so its widgets can still be read once exec has returned.
 */
#include "settings/ui/uOtherOptions.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/uOptions.h"
#include "shared/KMailRoutine.h"
#include "shared/KRoutine.h"
#include "shared/ui/FontComboBox.h"
#include "shared/ui/scBitBtn.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// Returns the same pointer with its static type kept, so a widget can be created, named and
// assigned in one expression.
template <class T> T *Named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Hands both buttons back through the reference parameters. The returned layout has no parent yet,
// so the caller must add it to the dialog's own layout. The stretch comes first and pushes the
// buttons to the right; a widget appended later stands right of Cancel, one inserted at index 0
// stands at the left edge.
QHBoxLayout *OkCancel(QWidget *parent, TsitBitBtn *&ok, TsitBitBtn *&cancel)
{
    auto *h = new QHBoxLayout;
    h->addStretch();
    ok = new TsitBitBtn(TsitBitBtn::bkOK, parent);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel = new TsitBitBtn(TsitBitBtn::bkCancel, parent);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    h->addWidget(ok);
    h->addWidget(cancel);
    return h;
}
}

// ---- Responding options -------------------------------------------------------------------

const int TdlgRespondingOptions::AnimationSpeeds[6] = {12, 25, 50, 100, 200, 500};

TdlgRespondingOptions::TdlgRespondingOptions(QWidget *parent) : TKDialog(parent)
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
    // The entries must stay in the order of AnimationSpeeds, because only the index links them:
    // "Typical" is index 2 and stands for 50.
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
    cmbFontName = Named(new TExFontComboBox(font), "cmbFontName");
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
    auto *h = OkCancel(this, btnOK, btnCancel);
    btnHelp = Named(new TsitBitBtn(this), "btnHelp");
    btnHelp->setText(QStringLiteral("Help"));
    h->addWidget(btnHelp);
    v->addLayout(h);

    chkExpandAllQTFolders->setChecked(o.ExpandAllQTFolders);
    chkHighlightQTItemsWithKeywords->setChecked(o.HighlightQTItemsWithKeywords);
    chkAutomaticQTFiltering->setChecked(o.AutomaticQTFiltering);
    chkAutomaticallyShowOriginalMessage->setChecked(o.AutomaticallyShowOriginalMessage);
    chkShowFromField->setChecked(o.ShowFromField);
    // Only the enabled state depends on the send method. A disabled box keeps the stored value, so
    // OK writes that value back unchanged.
    chkShowFromField->setEnabled(o.SendMethodAllowsCustomSender(o.SendMethod));
    chkShowBccField->setChecked(o.ShowBccField);
    chkCheckSpellingBeforeSending->setChecked(o.CheckSpellingBeforeSending);
    chkAddSalutationAndSignature->setChecked(o.AddSalutationAndSignatureIfNotDefined);
    // A combo box selects its first entry when items are added, so the selection is cleared before
    // the search. A stored 75, for instance, matches no entry and leaves the box blank instead of
    // showing "Very Slow".
    cmbDockedPanelsAnimationSpeed->setCurrentIndex(-1);
    for (int i = 0; i < 6; ++i)
        if (AnimationSpeeds[i] == o.DockedPanelsAnimationSpeed)
            cmbDockedPanelsAnimationSpeed->setCurrentIndex(i);
    // An empty font name is the stored form of "no font set"; there is no separate flag.
    // FormCloseQuery clears the name to switch the feature off.
    if (!o.UnformattedTextSetFontName.isEmpty()) {
        cmbFontName->SetFontName(o.UnformattedTextSetFontName);
        cmbFontSize->setCurrentIndex(cmbFontSize->findText(QString::number(o.UnformattedTextSetFontSize)));
        chkUnformattedTextSetFont->setChecked(true);
    } else {
        // Arial 10 is just a starting choice for the disabled controls. It reaches the options
        // only if the user ticks the box and presses OK.
        cmbFontName->SetFontName(QStringLiteral("Arial"));
        cmbFontSize->setCurrentIndex(cmbFontSize->findText(QStringLiteral("10")));
        chkUnformattedTextSetFont->setChecked(false);
    }
    // The direct call sets the initial state: the signal is connected only afterwards, and
    // setChecked(false) on a box that is already unticked would emit nothing anyway.
    UpdateFontControls();
    connect(chkUnformattedTextSetFont, &QCheckBox::toggled, this, &TdlgRespondingOptions::UpdateFontControls);
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { OptionsDialogHost::instance().ShowHelpTopic(this, QStringLiteral("index29.htm")); });
}

void TdlgRespondingOptions::UpdateFontControls()
{
    const bool on = chkUnformattedTextSetFont->isChecked();
    // The casts give the braced list a single element type; without them the compiler could not
    // deduce one from the different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(cmbFontName), static_cast<QWidget *>(cmbFontSize),
                       static_cast<QWidget *>(lblFontName), static_cast<QWidget *>(lblFontSize)})
        w->setEnabled(on);
}

// Copies the controls into the options as part of accepting the dialog. It has no checks that
// could refuse the close, so it returns true on both paths.
bool TdlgRespondingOptions::FormCloseQuery(int result)
{
    // Results other than mrOK leave before the first assignment, so the options stay as they were.
    if (result != mrOK)
        return true;
    // The reference makes each assignment below change the shared options at once; there is no
    // later commit step in this dialog.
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
    if (speed >= 0 && speed < 6)
        o.DockedPanelsAnimationSpeed = AnimationSpeeds[speed];
    // Name and size are written as a pair. Unticking clears both, and the empty name makes the
    // constructor show the box unticked next time.
    if (chkUnformattedTextSetFont->isChecked()) {
        o.UnformattedTextSetFontName = cmbFontName->currentText();
        o.UnformattedTextSetFontSize = StrToIntDef(cmbFontSize->currentText(), 0);
    } else {
        o.UnformattedTextSetFontName.clear();
        o.UnformattedTextSetFontSize = 0;
    }
    return true;
}

// The result only tells the caller whether OK was chosen; the options themselves are written in
// FormCloseQuery.
bool RunRespondingOptions(QWidget *parent)
{
    TdlgRespondingOptions dlg(parent);
    return dlg.exec() == mrOK;
}

// ---- Snippet editor ------------------------------------------------------------------------

TdlgSnippetEdit::TdlgSnippetEdit(QWidget *parent) : TKDialog(parent)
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
    v->addLayout(OkCancel(this, btnOK, btnCancel));
    btnOK->setDefault(true);
    // The signal fires only when the box changes. A new dialog starts with the box unticked and
    // memHTML enabled, so whoever fills the dialog must also set the initial enabled state.
    connect(chkCustomHTML, &QCheckBox::toggled, memHTML, &QWidget::setEnabled);
    resize(480, 380);
}

// Both lists are input and output. They are read into the editors before exec and assigned only
// after mrOK, so a cancelled dialog leaves the caller's lists untouched.
bool ShowSnippetEditDialog(const QString &caption, const QString &heading, const QString &customHtmlCaption,
                           QStringList &htmlLines, QStringList &plainLines, QWidget *parent)
{
    TdlgSnippetEdit dlg(parent);
    // Empty strings mean "keep what the constructor set": the title stays "Edit Text", while the
    // heading and the check box caption, which have no default text, stay blank.
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    if (!heading.isEmpty())
        dlg.lblHeading->setText(heading);
    if (!customHtmlCaption.isEmpty())
        dlg.chkCustomHTML->setText(customHtmlCaption);
    dlg.memPlain->setPlainText(plainLines.join(QLatin1Char('\n')));
    // A non-empty HTML list is what marks a custom version; no other flag is passed in.
    dlg.chkCustomHTML->setChecked(!htmlLines.isEmpty());
    // Needed for an empty list: the box is already unticked then, so setChecked emits no toggled
    // signal and memHTML would stay enabled.
    dlg.memHTML->setEnabled(!htmlLines.isEmpty());
    dlg.memHTML->setPlainText(htmlLines.join(QLatin1Char('\n')));
    if (dlg.exec() != mrOK)
        return false;
    // Splitting an empty text gives one empty string, not an empty list. A cleared plain text
    // therefore comes back as a single blank line, and a ticked box with blank HTML still returns
    // a non-empty list, which the next call reads as custom.
    plainLines = dlg.memPlain->toPlainText().split(QLatin1Char('\n'));
    htmlLines = dlg.chkCustomHTML->isChecked() ? dlg.memHTML->toPlainText().split(QLatin1Char('\n')) : QStringList();
    return true;
}

// ---- Address list -------------------------------------------------------------------------

TdlgAskEmailList::TdlgAskEmailList(QWidget *parent) : TKDialog(parent)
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
    auto *h = OkCancel(this, btnOK, btnCancel);
    btnClearAll = Named(new TsitBitBtn(this), "btnClearAll");
    btnClearAll->setText(QStringLiteral("Clear All"));
    // Index 0 lies before the stretch, which puts Clear All at the left edge, away from OK and
    // Cancel.
    h->insertWidget(0, btnClearAll);
    v->addLayout(h);
    // This empties the editor only. The caller's list changes when the dialog is accepted, so
    // Cancel still undoes a clear.
    connect(btnClearAll, &QPushButton::clicked, memEmailList, &QPlainTextEdit::clear);
    resize(460, 360);
}

// Checks the addresses line by line on OK and collects them in ResultText. Answering anything but
// Yes to a question returns false at once, and the lines after it are not examined.
bool TdlgAskEmailList::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    // An earlier attempt that was refused may have left a partial result, so each OK starts from
    // an empty one.
    ResultText.clear();
    const QStringList lines = memEmailList->toPlainText().split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        TSmtpAddress address;
        SetSmtpAddressFromText(address, Trim(raw));
        // The "@" test runs first, so blank lines and lines whose parsed address has no "@" are
        // passed over without a question.
        if (Pos(QStringLiteral("@"), address.Address) > 0 && !CheckWildcardEmailAddress(address, true, true) &&
            MessageDlg(QStringLiteral("The address, %1, does not appear to be valid.  Are you sure you want to use it?")
                           .arg(address.Address),
                       MsgKind::Confirmation, mbYesNo) != mrYes)
            return false;
        // Pos counts from 1, so a value above 1 means at least one character stands before the
        // "@": "a@b" gives 2 and is added.
        if (Pos(QStringLiteral("@"), address.Address) > 1)
            ResultText += FormatSmtpAddress(address) + QLatin1Char(',');
    }
    // Each address is added with a comma after it, so the last comma is surplus: "a@b,c@d,"
    // becomes "a@b,c@d".
    if (ResultText.endsWith(QLatin1Char(',')))
        ResultText.chop(1);
    return true;
}

// Replaces lines with the editor's text after OK, and leaves them alone otherwise. An empty prompt
// keeps the constructor's message.
bool RunAddressListDialog(const QString &prompt, QStringList &lines, QWidget *parent)
{
    TdlgAskEmailList dlg(parent);
    if (!prompt.isEmpty())
        dlg.lblMessage->setText(prompt);
    dlg.memEmailList->setPlainText(lines.join(QLatin1Char('\n')));
    if (dlg.exec() != mrOK)
        return false;
    lines.clear();
    // Entries are trimmed and blank lines dropped, so " a@b ", an empty line and "c@d" come back
    // as two entries. Clearing the whole text gives an empty list.
    for (const QString &line : dlg.memEmailList->toPlainText().split(QLatin1Char('\n')))
        if (!Trim(line).isEmpty())
            lines << Trim(line);
    return true;
}
