#include "mail/ui/RetrievalDialog.h"
#include "KeptScreenshot.h"
#include "mail/ui/RuleDialog.h"
#include "mail/ui/SendErrorDialog.h"
#include "mail/ui/SenderMethodDialog.h"
#include "settings/LiveSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>
#include <string>

namespace {
// Renders a dialog as it shows; with VR_SCREENSHOTS set, keeps the picture
// there for a look.
QImage Render(QWidget &dialog, const char *name)
{
    dialog.show();
    QCoreApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    KeepScreenshot(image, QLatin1String(name));
    dialog.hide();
    return image;
}
}

// The mail dialogs keep their captions and controls and draw at a usable
// size now that they live in the windows layer.
TEST(MailDialogsRender, EachDialogShowsItsCaptionAndControls)
{
    RetrievalDialog retrieval;
    EXPECT_EQ(retrieval.windowTitle(), QStringLiteral("Preparing..."));
    EXPECT_NE(retrieval.findChild<QProgressBar *>(QStringLiteral("pbrProgress")), nullptr);
    EXPECT_NE(retrieval.findChild<QPushButton *>(QStringLiteral("btnCancel")), nullptr);
    EXPECT_GT(Render(retrieval, "dlgGetMessages").width(), 100);

    RuleDialog rule;
    EXPECT_EQ(rule.windowTitle(), QStringLiteral("Create Rule"));
    for (const char *name : {"cmbField", "cmbModifier", "btnHelp", "btnOK", "btnCancel"})
        EXPECT_NE(rule.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_GT(Render(rule, "dlgRuleCreate").width(), 100);

    SendErrorDialog error;
    EXPECT_EQ(error.windowTitle(), QStringLiteral("Sending Error"));
    for (const char *name : {"lblHeading", "lblError", "chkShowErrors", "btnOK", "btnAbort"})
        EXPECT_NE(error.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_GT(Render(error, "dlgSendError").width(), 100);

    SenderMethodDialog sender;
    EXPECT_EQ(sender.windowTitle(), QStringLiteral("Error Retrieving Sender Address"));
    EXPECT_GT(Render(sender, "dlgSenderMethod").width(), 100);
}

// The retrieval window names the source it connects to; the mail account
// (method 0) is not called Outlook on this system.
TEST(MailDialogsRender, RetrievalWindowNamesTheSource)
{
    const RetrievalMethod saved = Options().RetrieveMethod;
    const struct {
        RetrievalMethod method;
        const char *text;
    } cases[] = {{RetrievalMethod::ImapAccount, "Connecting to Mail Account..."},
                 {RetrievalMethod::LocalMaildir, "Connecting to E-mail Software..."},
                 {RetrievalMethod::Pop3, "Connecting to Mail Server..."}};
    for (const auto &c : cases) {
        Options().RetrieveMethod = c.method;
        RetrievalDialog retrieval;
        EXPECT_EQ(retrieval.lblProgress->text(), QString::fromLatin1(c.text));
        EXPECT_GT(Render(retrieval, (std::string("dlgGetMessages_method") + std::to_string(StoredRetrievalMethod(c.method))).c_str()).width(), 100);
    }
    Options().RetrieveMethod = saved;
}
