#pragma once
// The base of every wizard of the program: pages in a stacked widget whose
// tabs are never shown, a heading above them, and the step buttons
// "< Previous", "Next >", "Finish" and "Cancel" (with "Help" on the left when
// the wizard has help).
//
//   class ExampleWizard : public WizardDialog {
//   public:
//       ExampleWizard() {
//           setObjectName("dlgExample");
//           AddPage(BuildFirstPage());          // pages in index order
//           AddPage(BuildSecondPage());
//           StartWizard();                      // first page, caption, buttons
//       }
//   protected:
//       QVector<int> PageSequence() const override { return {0, 1}; }
//       QString StepCaption() const override { return "Example Wizard (Step %1 of %2)"; }
//       QString PageHeading(int page) const override { ... }
//       bool LeavePage(int page) override { ... }    // Next; false stays
//       bool FinishWizard() override { ... }         // true closes with mrOK
//   };
//
// The sequence of pages to visit is worked out again from the choices made
// every time it is needed. The step is the active page's position in it (1
// when it is not in it). Next goes one position on, and from the last one
// finishes; Previous goes one back. After each move the first control of the
// new page takes the focus and the caption, heading and buttons follow.
#include "shared/ui/DialogBase.h"
#include <QVector>

class GlyphButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

class WizardDialog : public DialogBase {
    Q_OBJECT
public:
    // How Finish is offered: replacing Next on the last step, or beside
    // Next all the time and enabled when the wizard could finish now.
    enum class FinishButton { ReplacesNext, BesideNext };

    explicit WizardDialog(QWidget *parent = nullptr, FinishButton finish = FinishButton::ReplacesNext,
                          bool withHelp = true);

    int ActivePage() const;
    void SetActivePage(int page);
    // The position of the active page in the sequence (1 when not in it).
    int StepPosition() const;
    int StepCount() const { return int(PageSequence().size()); }

    // Caption, heading, buttons; call after any choice that changes the
    // sequence or what Finish may do.
    void UpdateStep();
    // While the steps are held (a part of the wizard is still getting ready)
    // "< Previous", "Next >" and "Finish" are disabled: a click on them is
    // lost and never moves the wizard later. The wizard's own moves (GoNext)
    // still work.
    void SetStepsHeld(bool held);
    bool StepsHeld() const { return m_stepsHeld; }
    void FocusFirstControl();
    // The focus back on the page when showing it sent the focus elsewhere.
    void KeepFocusOnPage();

    // The step buttons' actions (also what a test clicks).
    void GoNext();
    void GoPrevious();
    void FinishNow();

    QLabel *lblHeading = nullptr;
    QStackedWidget *pgcWiz = nullptr;
    GlyphButton *btnHelp = nullptr;
    GlyphButton *btnPrevious = nullptr;
    GlyphButton *btnNext = nullptr;
    GlyphButton *btnFinish = nullptr;
    GlyphButton *btnCancel = nullptr;

protected:
    // The pages to visit, as page indexes, from the choices made so far.
    virtual QVector<int> PageSequence() const = 0;
    // The caption with %1 for the step and %2 for the number of steps.
    virtual QString StepCaption() const = 0;
    virtual QString PageHeading(int page) const = 0;
    // Checks the page before Next or Finish leaves it; false stays.
    virtual bool LeavePage(int page);
    // Runs the wizard's work; true closes the wizard with FinishedResult().
    virtual bool FinishWizard() = 0;
    // The modal result of a finished wizard; mrOK unless the wizard's choices
    // say otherwise.
    virtual int FinishedResult() const;
    // Cancel's click; the default closes the wizard with mrCancel.
    virtual void CancelWizard();
    // With FinishButton::BesideNext: whether Finish is enabled before the
    // last step (the pages so far validate without messages).
    virtual bool CanFinishEarly() const;
    // Help (the Help button, when the wizard has one).
    virtual void ShowHelp() = 0;
    // Called after every move, once the new page shows.
    virtual void PageShown(int page);

    // Adds a page at the next index; returns its index.
    int AddPage(QWidget *page);
    // Shows the first page of the sequence with its caption and buttons.
    void StartWizard();
    // The row above the buttons holds extra controls of some wizards.
    QHBoxLayout *ButtonRow() const { return m_buttons; }
    QBoxLayout *MainLayout() const { return m_main; }

private:
    FinishButton m_finish;
    bool m_stepsHeld = false;
    QBoxLayout *m_main = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};
