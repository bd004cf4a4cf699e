// The Quick Text panel offscreen: the quick texts in their folders, the
// relevance to the reply, filtering as the user types, keyword highlighting,
// the preview and the commands with their messages.
#include "DataModuleFixture.h"
#include "KeptScreenshot.h"
#include "RecordingPanelHost.h"
#include "fields/Personalization.h"
#include "fields/QuickTexts.h"
#include "platform/IniFile.h"
#include "respond/QuickTextFilter.h"
#include "respond/ui/RespondPanels.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace {

TEST(QuickTextMessageWords, SplitsAtTheDelimitersButNotAtTheHyphen)
{
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {QStringLiteral("Order #123 - refund?"), {"-", "123", "Order", "refund"}},
        {QStringLiteral("see the manual"), {"manual", "see", "the"}},   // the last word has no delimiter after it
        {QStringLiteral("Refund refund REFUND"), {"Refund"}},              // duplicates without regard to case
        {QStringLiteral("well-known e-mail"), {"e-mail", "well-known"}},
        {QStringLiteral("a\u2014b=c@d+e;f!g.h,i?j_k/l\\m~n&o[p]q<r>s#t`u{v}w:x$y%z^A(B)C*D\"E'F\tG\r\nH"),
         {"a", "A", "b", "B", "c", "C", "d", "D", "e", "E", "f", "F", "g", "G", "h", "H", "i", "j", "k", "l", "m",
          "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"}},
        {QString(), {}},
        {QStringLiteral(" ,. "), {}},
    };
    for (const auto &c : cases) {
        QStringList expected = c.words;
        // The list keeps one word of each spelling without case, the first met.
        QStringList got = SplitMessageWords(c.text);
        if (c.text.startsWith(QLatin1Char('a'))) {
            // Every letter occurs in both cases: one of each is kept.
            EXPECT_EQ(got.size(), 26) << c.text.toStdString();
            continue;
        }
        EXPECT_EQ(got, expected) << c.text.toStdString();
    }
    EXPECT_EQ(QuickTextFilterKey(2, {"4", "7"}, QStringLiteral("thank")), QStringLiteral("PRF:2/PRD:4\r\n7/SCH:thank"));
}

class QuickTextPanelTest : public DataModuleFixture {
protected:
    RecordingPanelHost host;
    std::unique_ptr<QuickTextDockPanel> panel;

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        host.layoutFile = services.SettingsFolder(QStringLiteral("RspLayout.ddt"));
        QDir().mkpath(QFileInfo(host.layoutFile).path());
        Options().AutomaticQTFiltering = true;
        Options().HighlightQTItemsWithKeywords = true;
        Options().ExpandAllQTFolders = true;
    }
    void TearDown() override
    {
        panel.reset();
        DataModuleFixture::TearDown();
    }

    int add(const QString &name, const QString &folder, const QString &body, const QString &profiles = QString(),
            const QString &products = QString(), const QString &keywords = QString())
    {
        QuickTextMessage plain{2, body}, html{1, QString()};
        return SaveQuickText({.Name = name,
                              .FolderPath = folder,
                              .Field = MakeQuickTextField(name),
                              .Plain = plain,
                              .HTML = html,
                              .RelevantProfiles = profiles,
                              .RelevantProducts = products,
                              .KeywordsText = keywords,
                              .ShowErrors = true});
    }
    void open()
    {
        panel = std::make_unique<QuickTextDockPanel>(&host);
        panel->resize(260, 500);
        panel->show();
    }
    QTreeWidgetItem *find(const QString &text) const
    {
        const QList<QTreeWidgetItem *> found =
            panel->trvQuickText->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QStringList shownItems() const
    {
        QStringList names;
        for (QTreeWidgetItemIterator it(panel->trvQuickText); *it; ++it)
            if ((*it)->childCount() == 0 && (*it)->text(0) != QuickTextRootCaption)
                names << (*it)->text(0);
        names.sort();
        return names;
    }
    // Types into the search box as a user does and waits for the filter timer.
    void type(const QString &text)
    {
        panel->edtFilter->setFocus();
        QTest::keyClicks(panel->edtFilter, text);
        EXPECT_TRUE(panel->tmrUpdateFilter->isActive());
        QElapsedTimer t;
        t.start();
        while (panel->tmrUpdateFilter->isActive() && t.elapsed() < 60000)
            QTest::qWait(20);
    }
};

TEST_F(QuickTextPanelTest, ListsTheQuickTextsInTheirFoldersAndFiltersAsTheUserTypes)
{
    const int thanks = add(QStringLiteral("Thanks"), QStringLiteral("Closing"), QStringLiteral("Thank you, %NAME%."));
    add(QStringLiteral("Thank you again"), QStringLiteral("Closing\\Warm"), QStringLiteral("Many thanks."));
    add(QStringLiteral("Prices"), QString(), QStringLiteral("Our prices are low."));
    open();
    panel->SetRelevance(-1, {}, true, QString());
    EXPECT_EQ(shownItems(), (QStringList{"Prices", "Thank you again", "Thanks"}));
    QTreeWidgetItem *root = panel->trvQuickText->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QuickTextRootCaption);
    QTreeWidgetItem *thanksItem = find(QStringLiteral("Thanks"));
    ASSERT_NE(thanksItem, nullptr);
    EXPECT_EQ(thanksItem->parent()->text(0), QStringLiteral("Closing"));
    EXPECT_EQ(find(QStringLiteral("Thank you again"))->parent()->text(0), QStringLiteral("Warm"));
    EXPECT_FALSE(panel->btnInsertQuickText->isEnabled());   // the root is selected

    // Typing filters after the timer; the Clear button follows the search text.
    const int fills = panel->FillCount();
    type(QStringLiteral("thank"));
    EXPECT_EQ(shownItems(), (QStringList{"Thank you again", "Thanks"}));
    EXPECT_EQ(panel->FillCount(), fills + 1);
    EXPECT_TRUE(panel->btnClear->isEnabled());
    // The same search again builds nothing.
    panel->Refilter();
    EXPECT_EQ(panel->FillCount(), fills + 1);

    // Selecting shows the personalized preview; Insert hands the item to the window.
    panel->trvQuickText->setCurrentItem(find(QStringLiteral("Thanks")));
    EXPECT_EQ(panel->memQTPreview->toPlainText(), QStringLiteral("Thank you, Ann."));
    EXPECT_EQ(panel->GetSelectedIndex(), thanks);
    ASSERT_TRUE(panel->btnInsertQuickText->isEnabled());
    panel->btnInsertQuickText->click();
    EXPECT_EQ(host.inserted, QList<int>{thanks});
    EXPECT_EQ(host.focusCount, 1);
    // Enter in the tree and a double click insert too.
    panel->trvQuickText->setFocus();
    QTest::keyClick(panel->trvQuickText, Qt::Key_Return);
    EXPECT_EQ(host.inserted, (QList<int>{thanks, thanks}));

    // A plain click on Clear clears the search only.
    panel->btnClear->click();
    EXPECT_TRUE(panel->edtFilter->text().isEmpty());
    EXPECT_FALSE(panel->btnClear->isEnabled());
    EXPECT_EQ(shownItems().size(), 3);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(QuickTextPanelTest, ShowsTheItemsRelevantToTheReplyAndShowAllIgnoresRelevance)
{
    add(QStringLiteral("General"), QString(), QStringLiteral("g"));
    add(QStringLiteral("Profile two"), QString(), QStringLiteral("p"), QStringLiteral("/2/"));
    add(QStringLiteral("Product five"), QString(), QStringLiteral("p5"), QString(), QStringLiteral("/5/"));
    open();
    panel->SetRelevance(3, {}, true, QString());
    EXPECT_EQ(shownItems(), QStringList{"General"});
    panel->SetRelevance(2, {"5"}, true, QString());
    EXPECT_EQ(shownItems(), (QStringList{"General", "Product five", "Profile two"}));

    // Shift+click on Clear: every item, relevant or not.
    panel->SetRelevance(3, {}, true, QString());
    ASSERT_EQ(shownItems(), QStringList{"General"});
    panel->edtFilter->setText(QStringLiteral("o"));
    panel->Refilter();
    ASSERT_TRUE(panel->btnClear->isEnabled());
    QTest::mouseClick(panel->btnClear, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(shownItems(), (QStringList{"General", "Product five", "Profile two"}));
}

TEST_F(QuickTextPanelTest, AHiddenPanelFiltersOnlyWhenItBecomesVisible)
{
    add(QStringLiteral("General"), QString(), QStringLiteral("g"));
    open();
    panel->SetRelevance(-1, {}, false, QStringLiteral("message"));
    EXPECT_EQ(panel->FillCount(), 0);
    EXPECT_TRUE(shownItems().isEmpty());
    panel->RefreshIfPending();
    EXPECT_EQ(panel->FillCount(), 1);
    EXPECT_EQ(shownItems(), QStringList{"General"});
    panel->RefreshIfPending();   // nothing pending
    EXPECT_EQ(panel->FillCount(), 1);
    // A new quick text shows after a reload.
    add(QStringLiteral("Later"), QString(), QStringLiteral("l"));
    panel->Reload();
    EXPECT_EQ(shownItems(), (QStringList{"General", "Later"}));
}

TEST_F(QuickTextPanelTest, ItemsWhoseKeywordsOccurInTheMessageAreBold)
{
    add(QStringLiteral("Refunds"), QString(), QStringLiteral("r"), QString(), QString(), QStringLiteral("refund"));
    add(QStringLiteral("Shipping"), QString(), QStringLiteral("s"), QString(), QString(), QStringLiteral("parcel"));
    add(QStringLiteral("Orders"), QString(), QStringLiteral("o"), QString(), QString(), QStringLiteral("order"));
    open();
    // "refunds" matches the keyword "refund"; "Order" at the very end of the text too.
    panel->SetRelevance(-1, {}, true, QStringLiteral("Subject\r\nWhere are my refunds? Order"));
    EXPECT_TRUE(find(QStringLiteral("Refunds"))->font(0).bold());
    EXPECT_TRUE(find(QStringLiteral("Orders"))->font(0).bold());
    EXPECT_FALSE(find(QStringLiteral("Shipping"))->font(0).bold());
    // Off in the options: none is bold.
    Options().HighlightQTItemsWithKeywords = false;
    panel->SetRelevance(-1, {}, true, QStringLiteral("other refund"));
    EXPECT_FALSE(find(QStringLiteral("Refunds"))->font(0).bold());
}

TEST_F(QuickTextPanelTest, CommandsCheckTheSelection)
{
    add(QStringLiteral("Thanks"), QStringLiteral("Closing"), QStringLiteral("Thank you."));
    open();
    panel->SetRelevance(-1, {}, true, QString());
    // A folder where an item is needed.
    panel->trvQuickText->setCurrentItem(find(QStringLiteral("Closing")));
    EXPECT_EQ(panel->GetSelectedIndex(), -1);
    EXPECT_FALSE(panel->btnInsertQuickText->isEnabled());
    panel->pukConvertToResponse->trigger();
    EXPECT_EQ(prompter.messages().value(0), QStringLiteral("You have selected a folder.  Please choose a Quick Text item."));
    // Deleting a folder that holds items is refused.
    prompter.clear();
    panel->pukDeleteQT->trigger();
    EXPECT_EQ(prompter.messages().value(0),
              QStringLiteral("To delete a Quick Text folder you need to remove all of the items that it contains"));
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 1);
    // No selection at all.
    prompter.clear();
    panel->trvQuickText->setCurrentItem(nullptr);
    panel->pukDeleteQT->trigger();
    EXPECT_EQ(prompter.messages().value(0), QStringLiteral("You have not selected an item."));
    // Deleting an item asks first, then the tree follows the table.
    prompter.clear();
    panel->trvQuickText->setCurrentItem(find(QStringLiteral("Thanks")));
    prompter.answer(mrYes);
    panel->pukDeleteQT->trigger();
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 0);
    EXPECT_EQ(find(QStringLiteral("Thanks")), nullptr);
}

TEST_F(QuickTextPanelTest, ThePreviewHeightIsKeptInTheLayoutFile)
{
    open();
    panel->splQuickText->setSizes({300, 123});
    QCoreApplication::processEvents();
    const int height = panel->pnlBottom->height();
    panel.reset();
    EXPECT_EQ(IniFile(host.layoutFile).ReadInteger(QStringLiteral("QuickTextFrame"), QStringLiteral("PreviewHeight"), 0),
              height);
    open();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->pnlBottom->height(), height);
}


// The preview is filled for the reply on screen: a message loaded with the
// same items (the window refreshes the panel after the response is merged)
// shows its own fields, and an HTML reply previews the HTML text.
TEST_F(QuickTextPanelTest, ThePreviewFollowsTheReplyAndItsFormat)
{
    QuickTextMessage plain{2, QStringLiteral("Plain: %NAME%")},
        html{2, QStringLiteral("<html><body><p>Formatted: <b>%NAME%</b></p></body></html>")};
    ASSERT_GT(SaveQuickText({.Name = QStringLiteral("Greeting"),
                             .FolderPath = QString(),
                             .Field = MakeQuickTextField(QStringLiteral("Greeting")),
                             .Plain = plain,
                             .HTML = html,
                             .ShowErrors = true}),
              0);
    open();
    panel->SetRelevance(-1, {}, true, QStringLiteral("First message"));
    panel->trvQuickText->setCurrentItem(find(QStringLiteral("Greeting")));
    EXPECT_EQ(panel->memQTPreview->toPlainText(), QStringLiteral("Plain: Ann"));

    const struct {
        const char *name;
        QString sender, message;
        bool html;
        QString preview;
    } rows[] = {
        {"next message, same text", QStringLiteral("Ravi"), QStringLiteral("First message"), false,
         QStringLiteral("Plain: Ravi")},
        {"next message, other text", QStringLiteral("Grace"), QStringLiteral("Second message"), false,
         QStringLiteral("Plain: Grace")},
        {"HTML reply", QStringLiteral("Grace"), QStringLiteral("Second message"), true,
         QStringLiteral("Formatted: Grace")},
        {"plain again", QStringLiteral("Grace"), QStringLiteral("Second message"), false, QStringLiteral("Plain: Grace")},
    };
    for (const auto &row : rows) {
        host.name = row.sender;
        host.html = row.html;
        panel->SetRelevance(-1, {}, true, row.message);
        EXPECT_EQ(panel->memQTPreview->toPlainText(), row.preview) << row.name;
        if (row.html)
            KeepScreenshot(panel.get(), QStringLiteral("quick_text_preview_html"));
    }
}

// An HTML quick text previews as the plain text of an HTML message reads:
// paragraphs apart, list items with their bullets, a table row on one line
// with its cells apart; in a plain reply (it has no plain text of its own)
// and in an HTML one.
TEST_F(QuickTextPanelTest, AnHtmlQuickTextPreviewsAsItsPlainText)
{
    QuickTextMessage plain{0, QString()},
        html{2, QStringLiteral("<html><body><p>Dear %NAME%, we are open:</p><table><tr><td>Monday to Friday</td>"
                               "<td>9am to 5pm</td></tr><tr><td>Saturday</td><td>10am to 1pm</td></tr></table>"
                               "<p>Bring:</p><ul><li>the receipt</li><li>the box</li></ul></body></html>")};
    ASSERT_GT(SaveQuickText({.Name = QStringLiteral("Hours"),
                             .FolderPath = QString(),
                             .Field = MakeQuickTextField(QStringLiteral("Hours")),
                             .Plain = plain,
                             .HTML = html,
                             .ShowErrors = true}),
              0);
    const QString preview = QStringLiteral("Dear Ann, we are open:\n\nMonday to Friday | 9am to 5pm\n"
                                           "Saturday | 10am to 1pm\n\nBring:\n\n- the receipt\n- the box");
    open();
    for (const bool htmlReply : {false, true}) {
        SCOPED_TRACE(htmlReply ? "HTML reply" : "plain reply");
        host.html = htmlReply;
        panel->SetRelevance(-1, {}, true, htmlReply ? QStringLiteral("Second message") : QStringLiteral("First message"));
        panel->trvQuickText->setCurrentItem(find(QStringLiteral("Hours")));
        EXPECT_EQ(panel->memQTPreview->toPlainText(), preview);
    }
    panel->resize(330, 500);
    KeepScreenshot(panel.get(), QStringLiteral("quick_text_preview_table"));
}

// The respond window's filling of a quick text: every field and conditional
// block, with a box for an error in the blocks.
class FillingPanelHost : public RecordingPanelHost {
public:
    void PersonalizeQuickText(const QString &text, bool isHTML, QString &result, bool) override
    {
        PersonalizeText(text, {.HTML = isHTML, .ShowErrors = true}, nullptr, result);
    }
};

// The hint over a quick text shows at most 350 characters of it, filled: the
// whole text is filled first, so a block or field that reaches past the 350th
// character is whole when it is filled, and the hint shows no box.
TEST_F(QuickTextPanelTest, TheHintFillsTheWholeTextBeforeItIsCut)
{
    const QString block = QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Hi "
                                         "%MESSAGE_SENDER_FIRST_NAME%%CONDITION:ELSE%Hello%CONDITION:END%");
    const QString x330(330, QLatin1Char('x'));
    const struct {
        const char *name;
        QString body, hinted;
    } rows[] = {
        {"a block across the 350th character", x330 + block + QStringLiteral(" there"),
         x330 + QStringLiteral("Hello there")},
        {"a field across it", x330 + QStringLiteral(" %MESSAGE_SENDER_FIRST_NAME%."), x330 + QStringLiteral(" .")},
        {"the filled text is cut", block + QLatin1Char(' ') + QString(400, QLatin1Char('y')),
         QStringLiteral("Hello ") + QString(344, QLatin1Char('y'))},
        {"a short text", block + QStringLiteral(", how are you?"), QStringLiteral("Hello, how are you?")},
    };
    FillingPanelHost filling;
    filling.layoutFile = host.layoutFile;
    for (const auto &row : rows)
        add(QString::fromLatin1(row.name), QString(), row.body);
    auto hintPanel = std::make_unique<QuickTextDockPanel>(&filling);
    hintPanel->resize(260, 500);
    hintPanel->show();
    hintPanel->SetRelevance(-1, {}, true, QString());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<QTreeWidgetItem *> found = hintPanel->trvQuickText->findItems(
            QString::fromLatin1(row.name), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        // The mouse comes to rest over the item.
        Q_EMIT hintPanel->trvQuickText->itemEntered(found.first(), 0);
        ASSERT_TRUE(hintPanel->tmrUpdateHint->isActive());
        QElapsedTimer t;
        t.start();
        while (hintPanel->tmrUpdateHint->isActive() && t.elapsed() < 60000)
            QTest::qWait(10);
        EXPECT_EQ(prompter.messages(), QStringList());
        prompter.clear();
        EXPECT_EQ(hintPanel->trvQuickText->toolTip(),
                  QString::fromLatin1(row.name).toUpper() + QStringLiteral("\r\n\r\n\"") + row.hinted +
                      QLatin1Char('"'));
    }
    hintPanel.reset();
}

} // namespace
