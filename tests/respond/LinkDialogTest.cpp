#include "ScriptedPrompter.h"
#include "KeptScreenshot.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "platform/IniFile.h"
#include "respond/EditorRoutines.h"
#include "respond/ui/EditTextDialog.h"
#include "respond/ui/InsertLinkDialog.h"
#include "shared/ClipboardBlocks.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

TEST(InsertLinkValues, ChangingTheLinkTypeSwapsTheScheme)
{
    struct Case {
        const char *target;
        bool mail;
        const char *expected;
    } cases[] = {
        {"http://example.com/page", true, "MAILTO:example.com/page"},
        {"MAILTO:ann@example.com", false, "http://ann@example.com"},
        {"mailto:ann@example.com", true, "MAILTO:ann@example.com"},
        {"ftp://files.example.com", false, "http://files.example.com"},
        {"ftp://files.example.com", true, "MAILTO:files.example.com"},
        {"https://secure.example.com", false, "https://secure.example.com"},
        {"https://secure.example.com", true, "MAILTO:secure.example.com"},
        {"example.com", false, "http://example.com"},
        {"", true, "MAILTO:"},
    };
    for (const Case &c : cases) {
        InsertLinkValues v;
        v.LinkTo = QString::fromLatin1(c.target);
        v.MailTo = c.mail;
        v.ChangeLinkType();
        EXPECT_EQ(v.LinkTo, QString::fromLatin1(c.expected)) << c.target << " mail=" << c.mail;
    }
}

TEST(InsertLinkValues, TargetTextAndHtml)
{
    InsertLinkValues v;
    v.MailTo = true;
    v.LinkTo = QStringLiteral("MAILTO:list@example.com");
    EXPECT_EQ(v.GetLinkTarget(), QStringLiteral("MAILTO:list@example.com?Subject=Unsubscribe"));
    EXPECT_EQ(v.GetLinkText(), QStringLiteral("list@example.com"));
    v.Subject = QStringLiteral("Stop & go?now=1 #2");
    EXPECT_EQ(v.GetLinkTarget(), QStringLiteral("MAILTO:list@example.com?Subject=Stop%20%26%20go%3Fnow%3D1%20%232"));
    v.Subject.clear();
    EXPECT_EQ(v.GetLinkTarget(), QStringLiteral("MAILTO:list@example.com"));

    v.MailTo = false;
    v.LinkTo = QStringLiteral("https://example.com/?a=1&b=\"2\"");
    v.LinkText = QStringLiteral("<b>Our</b> site");
    EXPECT_EQ(v.MakeLink(), QStringLiteral("<A HREF=\"https://example.com/?a=1&amp;b=&quot;2&quot;\">&lt;b&gt;Our&lt;/b&gt; "
                                           "site</A>"));
    // A web address typed with blanks: each one %20 in the link; the text
    // shown is the address as typed.
    v.LinkText.clear();
    v.LinkTo = QStringLiteral(" https://shop.example/price list\t2026.pdf ");
    EXPECT_EQ(v.GetLinkTarget(), QStringLiteral("https://shop.example/price%20list%202026.pdf"));
    EXPECT_EQ(v.MakeLink(), QStringLiteral("<A HREF=\"https://shop.example/price%20list%202026.pdf\"> "
                                           "https://shop.example/price list\t2026.pdf </A>"));
    EXPECT_EQ(v.GetLinkText(), v.LinkTo);
    v.LinkTextEnabled = false;
    EXPECT_EQ(v.GetLinkText(), QString());
}

namespace {
class LinkDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        services.settingsFolder = dir.path() + QLatin1Char('/');
    }
    QString Ini() const { return dir.path() + QStringLiteral("/Settings.ini"); }
    QTemporaryDir dir;
    TestAppServices services;
    ScriptedPrompter prompter;
};

TEST_F(LinkDialog, RemembersTheLastEntriesAndRefusesAnEmptyTarget)
{
    {
        IniFile ini(Ini());
        ini.WriteString(QStringLiteral("Other"), QStringLiteral("Keep"), QStringLiteral("1"));
        ini.UpdateFile();
    }
    {
        InsertLinkDialog dlg;
        auto *to = dlg.findChild<QLineEdit *>(QStringLiteral("edtLinkTo"));
        auto *type = dlg.findChild<QComboBox *>(QStringLiteral("cmbLinkType"));
        auto *subject = dlg.findChild<QLineEdit *>(QStringLiteral("edtMailToSubject"));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Insert Link"));
        EXPECT_EQ(type->currentText(), QStringLiteral("Web Link (http:)"));
        EXPECT_EQ(to->text(), QStringLiteral("http://"));
        EXPECT_EQ(subject->text(), QStringLiteral("Unsubscribe"));
        EXPECT_FALSE(subject->isEnabled());
        QTimer::singleShot(0, &dlg, [&] {
            to->clear();
            QTest::mouseClick(dlg.findChild<GlyphButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            EXPECT_TRUE(dlg.isVisible()) << "an empty target keeps the dialog open";
            QTest::keyClicks(to, QStringLiteral("news@example.com"));
            type->setCurrentIndex(1);
            EXPECT_TRUE(subject->isEnabled());
            dlg.findChild<QLineEdit *>(QStringLiteral("edtLinkText"))->setText(QStringLiteral("Sign off"));
            QTest::mouseClick(dlg.findChild<GlyphButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        dlg.show();
        KeepScreenshot(&dlg, QStringLiteral("e1_insertlink"));
        EXPECT_EQ(dlg.exec(), int(mrOK));
        EXPECT_EQ(prompter.messages(), QStringList{NoLinkText});
        EXPECT_EQ(dlg.GetLinkTarget(), QStringLiteral("MAILTO:news@example.com?Subject=Unsubscribe"));
        EXPECT_EQ(dlg.MakeLink(),
                  QStringLiteral("<A HREF=\"MAILTO:news@example.com?Subject=Unsubscribe\">Sign off</A>"));
    }
    IniFile ini(Ini());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Link_Defaults"), QStringLiteral("MailToLink"), QString()),
              QStringLiteral("True"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Link_Defaults"), QStringLiteral("LinkTo"), QString()),
              QStringLiteral("MAILTO:news@example.com"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("Keep"), QString()), QStringLiteral("1"));

    // The next dialog starts from the remembered entries; with a selection the
    // link text is not remembered.
    InsertLinkDialog again;
    EXPECT_EQ(again.findChild<QComboBox *>(QStringLiteral("cmbLinkType"))->currentIndex(), 1);
    EXPECT_EQ(again.findChild<QLineEdit *>(QStringLiteral("edtLinkText"))->text(), QStringLiteral("Sign off"));
    again.SetSelectionMode();
    EXPECT_FALSE(again.findChild<QLineEdit *>(QStringLiteral("edtLinkText"))->isEnabled());
    EXPECT_EQ(again.GetLinkText(), QString());
    again.reject();
    EXPECT_EQ(IniFile(Ini()).ReadString(QStringLiteral("Link_Defaults"), QStringLiteral("LinkText"), QString()),
              QStringLiteral("Sign off"));
}

TEST(EditTextDialog, CheckBoxDecidesWhetherTheMemoIsUsed)
{
    EditTextDialog dlg;
    auto *memo = dlg.findChild<QPlainTextEdit *>(QStringLiteral("memText"));
    auto *check = dlg.findChild<QCheckBox *>(QStringLiteral("chkCustomText"));
    dlg.ShowCustomTextOption(true, false);
    EXPECT_FALSE(memo->isEnabled());
    check->click();
    EXPECT_TRUE(memo->isEnabled());
    dlg.ShowCustomTextOption(false, false);
    EXPECT_TRUE(memo->isEnabled()) << "without the check box the memo is always usable";

    SetClipboardText(QStringLiteral("pasted"));
    memo->setPlainText(QStringLiteral("start "));
    memo->moveCursor(QTextCursor::End);
    QTest::mouseClick(dlg.findChild<GlyphButton *>(QStringLiteral("btnPaste")), Qt::LeftButton);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("start pasted"));
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("start pasted"));
    dlg.lblMessage->setText(QStringLiteral("Edit the HTML Source of your message:"));
    dlg.show();
    KeepScreenshot(&dlg, QStringLiteral("e1_edittext"));
}

} // namespace
