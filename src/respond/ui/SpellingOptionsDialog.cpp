#include "respond/ui/SpellingOptionsDialog.h"

#include "htmledit/SpellChecker.h"
#include "respond/EditorSpelling.h"
#include "settings/LiveSettings.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
struct OptionBox {
    QCheckBox **box;
    unsigned bit;
};
} // namespace

SpellingOptionsDialog::SpellingOptionsDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgSpellingOptions"));
    setWindowTitle(QStringLiteral("Spelling Options"));
    auto *layout = new QVBoxLayout(this);
    auto check = [this](const QString &caption, const char *name) {
        auto *b = new QCheckBox(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto *live = new QGroupBox(QStringLiteral("As you type"), this);
    auto *liveLayout = new QVBoxLayout(live);
    chkLiveSpelling = check(QStringLiteral("Mark misspelt words (live spelling)"), "chkLiveSpelling");
    chkLiveCorrect = check(QStringLiteral("Correct words from the auto-correct list (live correction)"), "chkLiveCorrect");
    liveLayout->addWidget(chkLiveSpelling);
    liveLayout->addWidget(chkLiveCorrect);
    layout->addWidget(live);

    auto *report = new QGroupBox(QStringLiteral("Checking"), this);
    auto *reportLayout = new QVBoxLayout(report);
    chkUpcase = check(QStringLiteral("Check words in UPPER CASE"), "chkUpcase");
    chkNumbers = check(QStringLiteral("Check words with numbers"), "chkNumbers");
    chkQuoted = check(QStringLiteral("Ignore quoted text"), "chkQuoted");
    chkRepeated = check(QStringLiteral("Report repeated words"), "chkRepeated");
    chkDualCaps = check(QStringLiteral("Report DOuble CApitals"), "chkDualCaps");
    chkPrimaryOnly = check(QStringLiteral("Use the main dictionary only"), "chkPrimaryOnly");
    for (QCheckBox *b : {chkUpcase, chkNumbers, chkQuoted, chkRepeated, chkDualCaps, chkPrimaryOnly})
        reportLayout->addWidget(b);
    layout->addWidget(report);

    auto *dictionaryRow = new QHBoxLayout;
    lblDictionary = new QLabel(QStringLiteral("Main dictionary:"), this);
    cmbDictionary = new QComboBox(this);
    cmbDictionary->setObjectName(QStringLiteral("cmbDictionary"));
    lblDictionary->setBuddy(cmbDictionary);
    dictionaryRow->addWidget(lblDictionary);
    dictionaryRow->addWidget(cmbDictionary, 1);
    layout->addLayout(dictionaryRow);

    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel));

    // The state as stored.
    const unsigned options = SpellCheckerOptions();
    const OptionBox boxes[] = {{&chkUpcase, soUpcase},         {&chkNumbers, soNumbers},   {&chkQuoted, soQuoted},
                               {&chkPrimaryOnly, soPrimaryOnly}, {&chkRepeated, soRepeated}, {&chkDualCaps, soDualCaps}};
    for (const OptionBox &b : boxes)
        (*b.box)->setChecked(options & b.bit);
    chkLiveSpelling->setChecked(Options().UseLiveSpellChecking);
    chkLiveCorrect->setChecked(Options().UseLiveAutoCorrect);
    const QString language = SpellDictionaryLanguage();
    QStringList languages = HunspellChecker::Languages(SpellDictionaryFolders());
    if (!languages.contains(language))
        languages.prepend(language);
    cmbDictionary->addItems(languages);
    cmbDictionary->setCurrentIndex(int(languages.indexOf(language)));
}

bool SpellingOptionsDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return DialogBase::FormCloseQuery(result);
    unsigned options = SpellCheckerOptions();
    const OptionBox boxes[] = {{&chkUpcase, soUpcase},         {&chkNumbers, soNumbers},   {&chkQuoted, soQuoted},
                               {&chkPrimaryOnly, soPrimaryOnly}, {&chkRepeated, soRepeated}, {&chkDualCaps, soDualCaps}};
    for (const OptionBox &b : boxes)
        options = (*b.box)->isChecked() ? (options | b.bit) : (options & ~b.bit);
    const bool dictionariesChanged = cmbDictionary->currentText() != SpellDictionaryLanguage() ||
                                     ((options ^ SpellCheckerOptions()) & soPrimaryOnly);
    SetSpellCheckerOptions(options);
    SetSpellDictionaryLanguage(cmbDictionary->currentText());
    if (dictionariesChanged)
        ResetEditorSpellChecker();
    Options().UseLiveSpellChecking = chkLiveSpelling->isChecked();
    Options().UseLiveAutoCorrect = chkLiveCorrect->isChecked();
    return DialogBase::FormCloseQuery(result);
}
