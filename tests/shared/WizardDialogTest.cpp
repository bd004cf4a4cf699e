#include "UiTestUtil.h"

#include "shared/ui/GlyphButton.h"
#include "shared/ui/WizardDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Three pages; the middle one is skipped unless "Details" is ticked on the
// first. The last page refuses to finish while its box is empty.
class ExampleWizard : public WizardDialog {
public:
    explicit ExampleWizard(FinishButton finish = FinishButton::ReplacesNext) : WizardDialog(nullptr, finish)
    {
        for (int i = 0; i < 3; ++i) {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            layout->addWidget(new QLabel(QStringLiteral("Page %1").arg(i), page));
            edits[i] = new QLineEdit(page);
            layout->addWidget(edits[i]);
            AddPage(page);
        }
        chkDetails = new QCheckBox(QStringLiteral("Details"), pgcWiz->widget(0));
        pgcWiz->widget(0)->layout()->addWidget(chkDetails);
        connect(chkDetails, &QCheckBox::toggled, this, [this] { UpdateStep(); });
        StartWizard();
    }
    QLineEdit *edits[3] = {};
    QCheckBox *chkDetails = nullptr;
    int finished = 0;
    QStringList shown;

protected:
    QVector<int> PageSequence() const override
    {
        return chkDetails && chkDetails->isChecked() ? QVector<int>{0, 1, 2} : QVector<int>{0, 2};
    }
    QString StepCaption() const override { return QStringLiteral("Example Wizard (Step %1 of %2)"); }
    QString PageHeading(int page) const override { return QStringLiteral("Heading %1").arg(page); }
    bool LeavePage(int page) override { return page != 2 || !edits[2]->text().isEmpty(); }
    bool FinishWizard() override
    {
        ++finished;
        return true;
    }
    bool CanFinishEarly() const override { return !edits[0]->text().isEmpty(); }
    void ShowHelp() override { ++helps; }
    void PageShown(int page) override { shown << QString::number(page); }

public:
    int helps = 0;
};

// Walking forward and back follows the sequence worked out from the choices,
// with the caption, heading, buttons and focus of each step.
TEST(WizardDialogTest, WalksTheSequenceOfTheChoicesMade)
{
    ExampleWizard w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Example Wizard (Step 1 of 2)");
    EXPECT_EQ(w.lblHeading->text(), "Heading 0");
    EXPECT_FALSE(w.btnPrevious->isEnabled());
    EXPECT_TRUE(w.btnNext->isVisible());
    EXPECT_FALSE(w.btnFinish->isVisible());
    EXPECT_TRUE(w.btnNext->isDefault());

    w.chkDetails->setChecked(true);
    EXPECT_EQ(w.windowTitle(), "Example Wizard (Step 1 of 3)");
    Input::mouseClick(w.btnNext);
    EXPECT_EQ(w.ActivePage(), 1);
    EXPECT_EQ(w.windowTitle(), "Example Wizard (Step 2 of 3)");
    EXPECT_TRUE(w.btnPrevious->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.edits[1]);

    Input::mouseClick(w.btnNext);
    EXPECT_EQ(w.windowTitle(), "Example Wizard (Step 3 of 3)");
    EXPECT_EQ(w.lblHeading->text(), "Heading 2");
    EXPECT_FALSE(w.btnNext->isVisible());
    EXPECT_TRUE(w.btnFinish->isVisible());
    EXPECT_TRUE(w.btnFinish->isDefault());

    Input::mouseClick(w.btnPrevious);
    Input::mouseClick(w.btnPrevious);
    EXPECT_EQ(w.ActivePage(), 0);
    Input::mouseClick(w.btnPrevious);   // nothing before the first step
    EXPECT_EQ(w.ActivePage(), 0);
    EXPECT_EQ(w.shown, (QStringList{"1", "2", "1", "0"}));

    // Help is the wizard's own, on any step.
    Input::mouseClick(w.btnHelp);
    EXPECT_EQ(w.helps, 1);
}

// Finish runs only when the page lets it go, and closes with mrOK; Cancel
// closes without finishing.
TEST(WizardDialogTest, FinishChecksThePageAndCancelDoesNotFinish)
{
    ExampleWizard w;
    w.show();
    Input::mouseClick(w.btnNext);
    ASSERT_EQ(w.ActivePage(), 2);
    Input::mouseClick(w.btnFinish);
    EXPECT_EQ(w.finished, 0);
    EXPECT_TRUE(w.isVisible());
    w.edits[2]->setText(QStringLiteral("done"));
    Input::mouseClick(w.btnFinish);
    EXPECT_EQ(w.finished, 1);
    EXPECT_EQ(w.ModalResult(), mrOK);

    ExampleWizard cancelled;
    cancelled.show();
    Input::mouseClick(cancelled.btnCancel);
    EXPECT_EQ(cancelled.finished, 0);
    EXPECT_EQ(cancelled.ModalResult(), mrCancel);
}

// With Finish beside Next, Finish is offered before the last step only when
// the wizard could finish already.
TEST(WizardDialogTest, FinishBesideNextIsEnabledWhenTheWizardCouldFinish)
{
    ExampleWizard w(WizardDialog::FinishButton::BesideNext);
    w.show();
    EXPECT_TRUE(w.btnNext->isVisible());
    EXPECT_TRUE(w.btnFinish->isVisible());
    EXPECT_TRUE(w.btnNext->isEnabled());
    EXPECT_FALSE(w.btnFinish->isEnabled());
    w.edits[0]->setText(QStringLiteral("enough"));
    w.UpdateStep();
    EXPECT_TRUE(w.btnFinish->isEnabled());
    Input::mouseClick(w.btnNext);
    EXPECT_FALSE(w.btnNext->isEnabled());
    EXPECT_TRUE(w.btnFinish->isEnabled());
    EXPECT_TRUE(w.btnFinish->isDefault());
}

} // namespace
