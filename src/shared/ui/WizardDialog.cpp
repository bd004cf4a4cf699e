/*
 * Runs a wizard's pages, working out the current step afresh from the derived class's PageSequence
 * instead of storing it. A derived constructor adds its pages and calls StartWizard; from then on
 * the button clicks drive GoNext, GoPrevious and FinishNow. Moving forward and finishing ask
 * LeavePage first, and a refusal ends the move. A move that goes through switches the page,
 * refreshes caption, heading and buttons in UpdateStep, sets the focus and then calls PageShown.
 */
#include "shared/ui/WizardDialog.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/GlyphButton.h"

#include <QAbstractButton>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

// Only builds the widgets: PageSequence, StepCaption and PageHeading are pure virtual here and
// cannot be called while this constructor runs, so caption and button states wait for StartWizard.
WizardDialog::WizardDialog(QWidget *parent, FinishButton finish, bool withHelp)
    : DialogBase(parent), m_finish(finish)
{
    auto *main = new QVBoxLayout(this);
    m_main = main;
    lblHeading = Named(new QLabel(this), "lblHeading");
    QFont big = lblHeading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblHeading->setFont(big);
    main->addWidget(lblHeading);
    pgcWiz = Named(new QStackedWidget(this), "pgcWiz");
    main->addWidget(pgcWiz, 1);

    m_buttons = new QHBoxLayout;
    if (withHelp) {
        btnHelp = NamedButton(QStringLiteral("Help"), "btnHelp", this);
        m_buttons->addWidget(btnHelp);
        connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
    }
    // The stretch takes the spare width, which keeps Help at the left edge and the step buttons at
    // the right.
    m_buttons->addStretch(1);
    btnPrevious = NamedButton(QStringLiteral("< Previous"), "btnPrevious", this);
    btnNext = NamedButton(QStringLiteral("Next >"), "btnNext", this);
    btnFinish = NamedButton(QStringLiteral("Finish"), "btnFinish", this);
    btnCancel = NamedButton(QStringLiteral("Cancel"), "btnCancel", this);
    btnCancel->SetCancel(true);
    for (QWidget *w : {static_cast<QWidget *>(btnPrevious), static_cast<QWidget *>(btnNext),
                       static_cast<QWidget *>(btnFinish), static_cast<QWidget *>(btnCancel)})
        m_buttons->addWidget(w);
    main->addLayout(m_buttons);
    if (m_finish == FinishButton::ReplacesNext)
        btnFinish->hide();

    connect(btnNext, &QPushButton::clicked, this, &WizardDialog::GoNext);
    connect(btnFinish, &QPushButton::clicked, this, &WizardDialog::FinishNow);
    connect(btnPrevious, &QPushButton::clicked, this, &WizardDialog::GoPrevious);
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelWizard(); });
}

int WizardDialog::AddPage(QWidget *page) { return pgcWiz->addWidget(page); }

int WizardDialog::ActivePage() const { return pgcWiz->currentIndex(); }

void WizardDialog::SetActivePage(int page)
{
    // An index outside the stack is ignored and the current page stays. Caption, buttons and focus
    // are not touched, so a caller follows with UpdateStep.
    if (page >= 0 && page < pgcWiz->count())
        pgcWiz->setCurrentIndex(page);
}

int WizardDialog::StepPosition() const
{
    const int at = PageSequence().indexOf(ActivePage());
    return at < 0 ? 1 : at + 1;
}

void WizardDialog::StartWizard()
{
    const QVector<int> sequence = PageSequence();
    SetActivePage(sequence.isEmpty() ? 0 : sequence.first());
    UpdateStep();
    FocusFirstControl();
}

void WizardDialog::UpdateStep()
{
    const int position = StepPosition();
    const int count = StepCount();
    // The first arg fills %1 and the second %2: on the second of three steps "Step %1 of %2"
    // becomes "Step 2 of 3".
    setWindowTitle(StepCaption().arg(position).arg(count));
    lblHeading->setText(PageHeading(ActivePage()));
    if (m_finish == FinishButton::ReplacesNext) {
        SetWizardStepButtons(btnPrevious, btnNext, btnFinish, position, count);
    } else {
        // An empty sequence gives position 1 and count 0, which counts as the last step, so Finish
        // is enabled and Next is not.
        const bool last = position >= count;
        btnPrevious->setEnabled(position > 1);
        btnNext->setEnabled(!last);
        btnFinish->setEnabled(last || CanFinishEarly());
        btnFinish->setDefault(last);
        btnNext->setDefault(!last);
    }
    // Must come last: a hold overrides the states just set, also when UpdateStep is called for
    // another reason during the hold.
    if (m_stepsHeld)
        for (QWidget *b : {btnPrevious, btnNext, btnFinish})
            b->setEnabled(false);
}

void WizardDialog::SetStepsHeld(bool held)
{
    if (held == m_stepsHeld)
        return;
    m_stepsHeld = held;
    // Shown on the last step only, Finish replacing Next is enabled whenever it shows.
    if (!held && m_finish == FinishButton::ReplacesNext) {
        btnNext->setEnabled(true);
        btnFinish->setEnabled(true);
    }
    UpdateStep();
}

void WizardDialog::FocusFirstControl() { FocusFirstControlOf(pgcWiz->currentWidget()); }

void WizardDialog::GoNext()
{
    const QVector<int> sequence = PageSequence();
    const int position = StepPosition();
    // Comes before the LeavePage call below because FinishNow makes that call itself; the last
    // page would otherwise be checked twice.
    if (position >= sequence.size()) {
        FinishNow();
        return;
    }
    if (!LeavePage(ActivePage()))
        return;
    // The position counts from 1 and the list from 0, so the position is already the index of the
    // next page: in {0, 2, 3} with page 2 active it is 2, and at(2) is page 3.
    SetActivePage(sequence.at(position));
    UpdateStep();
    FocusFirstControl();
    PageShown(ActivePage());
    KeepFocusOnPage();
}

void WizardDialog::GoPrevious()
{
    const QVector<int> sequence = PageSequence();
    const int position = StepPosition();
    if (position <= 1 || position > sequence.size())
        return;
    // Two less than the 1-based position is the page before: in {0, 2, 3} from position 3, at(1)
    // is page 2. Going back does not ask LeavePage, so a half-filled page can be left this way.
    SetActivePage(sequence.at(position - 2));
    UpdateStep();
    FocusFirstControl();
    PageShown(ActivePage());
    KeepFocusOnPage();
}

// A page that disables its first choice as it is shown (a method the mail
// software cannot offer) drives the focus off the page, to the buttons
// below: it goes to the first choice still enabled instead.
void WizardDialog::KeepFocusOnPage()
{
    QWidget *page = pgcWiz->currentWidget();
    const auto onPage = [this, page] { return focusWidget() && page->isAncestorOf(focusWidget()); };
    if (!page || onPage())
        return;
    FocusFirstControl();
    if (onPage())
        return;
    // Of a group of choices only the chosen one is on the tab chain.
    for (QAbstractButton *choice : page->findChildren<QAbstractButton *>())
        if (choice->isChecked() && choice->isEnabled() && choice->isVisibleTo(page)) {
            choice->setFocus();
            return;
        }
}

void WizardDialog::FinishNow()
{
    if (!LeavePage(ActivePage()))
        return;
    // When FinishWizard returns false the dialog stays open on the same page.
    if (FinishWizard())
        done(FinishedResult());
}

bool WizardDialog::LeavePage(int) { return true; }
bool WizardDialog::CanFinishEarly() const { return false; }
int WizardDialog::FinishedResult() const { return mrOK; }
void WizardDialog::CancelWizard() { done(mrCancel); }
void WizardDialog::PageShown(int) {}
