/*
 * Builds the window of maintenance choices in code, fills it from a settings file and writes it
 * back. The first showing loads the stored choices into the check boxes and month counts, closing
 * with OK stores them, and any other result leaves the file alone. Loading, saving and the
 * maintenance run all take the choices through one snapshot of the controls, so the widgets hold
 * the state in between. A load or save that fails with a standard exception is logged and
 * reported, and the window still opens or closes.
 */
#include "shell/ui/OptimizeDatabaseDialog.h"
#include "data/DataModule.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "settings/HelpTopics.h"
#include "settings/MainServices.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

// Nothing is read from the settings file here. Until the first showing the boxes are clear and
// both month counts stand at 36. The widgets have the dialog as their parent, so Qt deletes them
// with it.
OptimizeDatabaseDialog::OptimizeDatabaseDialog(const QString &SettingsFile, QWidget *parent)
    : DialogBase(parent), m_settingsFile(SettingsFile)
{
    setObjectName(QStringLiteral("dlgOptimizeDatabase"));
    setWindowTitle(QStringLiteral("Optimize Database"));
    // Naming the hints one by one gives a title bar with system menu and close button, but no
    // minimize or maximize button, which fits the fixed size set at the end.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    auto *outer = new QVBoxLayout(this);
    lblDescription = new QLabel(QStringLiteral("The following functions reduce the size and improve the efficiency of "
                                               "your database (some functions can take a long time to perform)"),
                                this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    outer->addWidget(lblDescription);

    // The object name is set to the member's own name, so a control can be found by name. Captions
    // and hints go through fromLatin1, so they must stay within Latin-1.
    auto check = [this](const char *name, const char *caption, const char *hint) {
        auto *box = new QCheckBox(QString::fromLatin1(caption), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(QString::fromLatin1(hint));
        return box;
    };
    auto spin = [this](const char *name, const char *hint) {
        auto *s = new SpinEdit(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setToolTip(QString::fromLatin1(hint));
        s->SetMinValue(MinMaintenanceMonths);
        s->SetMaxValue(MaxMaintenanceMonths);
        // Three years is the start value, and it is also what Choices hands to the first load as
        // the current setting.
        s->SetValue(36);
        s->setFixedWidth(60);
        return s;
    };
    chkOptimize = check("chkOptimize", "Optimize the database to recover unused disk space",
                        "When records are removed from your database the space that they occupied may not be "
                        "recovered.  This function compresses and optimizes your database");
    chkRepair = check("chkRepair", "Check and repair the database structure",
                      "Checks for errors in the structure of your database and repairs them");
    chkOptimizeBayesDB = check("chkOptimizeBayesDB", "Optimize size of Bayesian database",
                               "Reduces the size of your database by removing infrequently used items from your "
                               "Bayesian analysis table");
    chkStatistics = check("chkStatistics", "Delete statistics records older than",
                          "Vandor Relay maintains a record of your activity.  If you do not need the statistics for "
                          "prior years you can delete them to save disk space");
    spnStatistics = spin("spnStatistics",
                         "Vandor Relay maintains a record of the number of users in your database and their "
                         "subscribes and unsubscribes.  If you do not need the statistics for prior years you can "
                         "delete them to save disk space");
    chkDBLogs = check("chkDBLogs", "Archive message history older than",
                      "Vandor Relay maintains a record of all messages sent and received.  This option archives old "
                      "messages to a file in your database folder and removes them from the database");
    spnDBLogs = spin("spnDBLogs",
                     "Vandor Relay maintains a record of changes to the database (viewable in the Mail History or "
                     "in the History tab of a contact's record).  This option archives old records to a file in "
                     "your database folder and removes them from the database");

    outer->addWidget(chkOptimize);
    outer->addWidget(chkRepair);
    outer->addWidget(chkOptimizeBayesDB);
    // The row layout is made without a parent and gets its owner from addLayout. The trailing
    // stretch keeps the box, the number and the word "months" together at the left.
    auto addRow = [this, outer](QCheckBox *box, SpinEdit *s) {
        auto *row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(s);
        row->addWidget(new QLabel(QStringLiteral("months"), this));
        row->addStretch(1);
        outer->addLayout(row);
    };
    addRow(chkStatistics, spnStatistics);
    addRow(chkDBLogs, spnDBLogs);

    lblLastUpdated = new QLabel(QStringLiteral("Last Updated:"), this);
    lblLastUpdated->setObjectName(QStringLiteral("lblLastUpdated"));
    outer->addWidget(lblLastUpdated);
    // Takes up the spare height, so the buttons stay at the bottom edge.
    outer->addStretch(1);

    btnOK = new GlyphButton(GlyphButton::bkOK, this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setText(QStringLiteral("OK"));
    btnOK->SetImages(ImageList::Buttons);
    btnOK->SetImageIndex(0);
    btnOK->setDefault(true);
    btnCancel = new GlyphButton(GlyphButton::bkCancel, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setText(QStringLiteral("Cancel"));
    btnCancel->SetImages(ImageList::Buttons);
    btnCancel->SetImageIndex(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    // The size does not follow the contents: a longer caption or another row needs new numbers
    // here, or it is cut off or squeezed.
    setFixedSize(355, 276);
    // Each call places its second widget after its first, so the calls form one chain from top to
    // bottom. A new control has to be linked in between its neighbours, with both pairs adjusted.
    setTabOrder(chkOptimize, chkRepair);
    setTabOrder(chkRepair, chkOptimizeBayesDB);
    setTabOrder(chkOptimizeBayesDB, chkStatistics);
    setTabOrder(chkStatistics, spnStatistics);
    setTabOrder(spnStatistics, chkDBLogs);
    setTabOrder(chkDBLogs, spnDBLogs);
    setTabOrder(spnDBLogs, btnOK);
    setTabOrder(btnOK, btnCancel);
}

// Loads once per dialog object. Spontaneous show events come from the window system, for instance
// when a minimized window is restored, and loading on those or on a later showing would overwrite
// what the user has ticked since.
void OptimizeDatabaseDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    if (!event->spontaneous() && !m_loaded) {
        // Set before the load, so a show event that arrives while its error message is open does
        // not start a second one. A failed load is not tried again either.
        m_loaded = true;
        LoadOptimizeSettings();
    }
}

// Reads the controls anew on each call, so it also works before the first load and after the
// dialog has closed, as long as the object exists. LastUpdate is not taken from the label and
// keeps the value the struct starts with.
OptimizeSettings OptimizeDatabaseDialog::Choices() const
{
    OptimizeSettings s;
    s.Optimize = chkOptimize->isChecked();
    s.Repair = chkRepair->isChecked();
    s.OptimizeBayesDB = chkOptimizeBayesDB->isChecked();
    s.Statistics = chkStatistics->isChecked();
    s.DBLogs = chkDBLogs->isChecked();
    s.StatisticsMonths = spnStatistics->CheckValue(spnStatistics->Value());
    s.DBLogsMonths = spnDBLogs->CheckValue(spnDBLogs->Value());
    return s;
}

void OptimizeDatabaseDialog::LoadOptimizeSettings()
{
    try {
        // The read comes before any control is touched, so when it throws, the dialog keeps the
        // choices it showed.
        const OptimizeSettings s = ReadOptimizeSettings(m_settingsFile, Choices());
        lblLastUpdated->setText(QStringLiteral("Last Updated: ") + s.LastUpdate);
        chkOptimize->setChecked(s.Optimize);
        chkRepair->setChecked(s.Repair);
        chkOptimizeBayesDB->setChecked(s.OptimizeBayesDB);
        chkStatistics->setChecked(s.Statistics);
        chkDBLogs->setChecked(s.DBLogs);
        spnStatistics->SetValue(s.StatisticsMonths);
        spnDBLogs->SetValue(s.DBLogsMonths);
    } catch (const std::exception &e) {
        LogError(Routine("LoadOptimizeSettings"), e);
        Services().prompter->Message(QStringLiteral("An error was encountered loading your optimize settings."),
                                     MsgKind::Error, mbOK);
    }
}

void OptimizeDatabaseDialog::SaveOptimizeSettings()
{
    try {
        // Not const, because LastUpdate is read back from it after the write. The label then shows
        // the stamp held in the struct, and stays as it was if the write throws.
        OptimizeSettings s = Choices();
        WriteOptimizeSettings(m_settingsFile, s, Now());
        lblLastUpdated->setText(QStringLiteral("Last Updated: ") + s.LastUpdate);
    } catch (const std::exception &e) {
        LogError(Routine("SaveOptimizeSettings"), e);
        Services().prompter->Message(QStringLiteral("An error was encountered saving your optimize settings."),
                                     MsgKind::Error, mbOK);
    }
}

// Returns true for every result, so a save that failed has been reported but does not hold the
// dialog open.
bool OptimizeDatabaseDialog::FormCloseQuery(int result)
{
    if (result == mrOK)
        SaveOptimizeSettings();
    return true;
}

bool OptimizeDatabaseDialog::ShowHelpPage()
{
    ShowHelpTopic(HelpTopics::OptimizeDatabase);
    return true;
}

void OptimizeDatabaseDialog::PerformMaintenance(const MaintenanceSteps &Steps)
{
    // The leading :: is needed: without it the name would find this method instead of the free
    // function. The choices come from the controls, not the file, so a failed save does not change
    // what is run.
    m_end = ::PerformMaintenance(Choices(), GetDatabaseFolder(), Steps);
}
