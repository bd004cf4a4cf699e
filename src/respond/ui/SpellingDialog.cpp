#include "respond/ui/SpellingDialog.h"

#include "shared/ui/GlyphButton.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

SpellingDialog::SpellingDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgSpelling"));
    setWindowTitle(QStringLiteral("Spelling"));
    auto *grid = new QGridLayout(this);
    lblNotInDictionary = new QLabel(QStringLiteral("Not in dictionary:"), this);
    lblNotInDictionary->setObjectName(QStringLiteral("lblNotInDictionary"));
    edtNotInDictionary = new QLineEdit(this);
    edtNotInDictionary->setObjectName(QStringLiteral("edtNotInDictionary"));
    edtNotInDictionary->setReadOnly(true);
    lblChangeTo = new QLabel(QStringLiteral("Change to:"), this);
    lblChangeTo->setObjectName(QStringLiteral("lblChangeTo"));
    edtWord = new QLineEdit(this);
    edtWord->setObjectName(QStringLiteral("edtWord"));
    lblSuggestions = new QLabel(QStringLiteral("Suggestions:"), this);
    lblSuggestions->setObjectName(QStringLiteral("lblSuggestions"));
    lstSuggestions = new QListWidget(this);
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    lstSuggestions->setMinimumSize(220, 140);
    auto button = [this](const char *name, const char *caption) {
        auto *b = new GlyphButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(caption));
        b->setAutoDefault(false);
        return b;
    };
    btnIgnore = button("btnIgnore", "Ignore");
    btnIgnoreAll = button("btnIgnoreAll", "Ignore All");
    btnAdd = button("btnAdd", "Add");
    btnChange = button("btnChange", "Change");
    btnChangeAll = button("btnChangeAll", "Change All");
    btnAutoCorrect = button("btnAutoCorrect", "Auto-Correct");
    btnAutoCorrect->setToolTip(QStringLiteral("Change the word and correct it as you type from now on"));
    btnCancel = new GlyphButton(GlyphButton::bkCancel, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnChange->setDefault(true);

    grid->addWidget(lblNotInDictionary, 0, 0);
    grid->addWidget(edtNotInDictionary, 1, 0);
    grid->addWidget(lblChangeTo, 2, 0);
    grid->addWidget(edtWord, 3, 0);
    grid->addWidget(lblSuggestions, 4, 0);
    grid->addWidget(lstSuggestions, 5, 0, 5, 1);
    grid->addWidget(btnIgnore, 1, 1);
    grid->addWidget(btnIgnoreAll, 2, 1);
    grid->addWidget(btnAdd, 3, 1);
    grid->addWidget(btnChange, 5, 1);
    grid->addWidget(btnChangeAll, 6, 1);
    grid->addWidget(btnAutoCorrect, 7, 1);
    grid->addWidget(btnCancel, 9, 1);
    grid->setRowStretch(8, 1);

    connect(lstSuggestions, &QListWidget::currentTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            edtWord->setText(text);
    });
    connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, [this] { Decide(SpellAction::Change); });
    connect(btnIgnore, &QPushButton::clicked, this, [this] { Decide(SpellAction::Ignore); });
    connect(btnIgnoreAll, &QPushButton::clicked, this, [this] { Decide(SpellAction::IgnoreAll); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { Decide(SpellAction::Add); });
    connect(btnChange, &QPushButton::clicked, this, [this] { Decide(SpellAction::Change); });
    connect(btnChangeAll, &QPushButton::clicked, this, [this] { Decide(SpellAction::ChangeAll); });
    connect(btnAutoCorrect, &QPushButton::clicked, this, [this] { Decide(SpellAction::AutoCorrect); });
}

void SpellingDialog::SetWord(const QString &word, const QStringList &suggestions)
{
    m_word = word;
    m_decision = SpellDecision();
    edtNotInDictionary->setText(word);
    lstSuggestions->clear();
    lstSuggestions->addItems(suggestions);
    // The best suggestion is offered; without one the word itself.
    edtWord->setText(suggestions.isEmpty() ? word : suggestions.first());
    if (!suggestions.isEmpty())
        lstSuggestions->setCurrentRow(0);
    edtWord->selectAll();
    edtWord->setFocus();
}

void SpellingDialog::Decide(SpellAction action)
{
    m_decision.Action = action;
    m_decision.Replacement = edtWord->text();
    done(mrOK);
}

SpellingDialogAsk::~SpellingDialogAsk() { delete m_dialog; }

SpellDecision SpellingDialogAsk::operator()(const QString &word, const QStringList &suggestions)
{
    if (!m_dialog)
        m_dialog = new SpellingDialog(m_parent);
    m_dialog->SetWord(word, suggestions);
    if (m_dialog->exec() != mrOK)
        return SpellDecision();
    return m_dialog->Decision();
}
