// The Search panel offscreen: the messages of the reply's contact, of a
// contact typed, of the response and of a text search, found on the panel's
// own query (the History table the main window shows keeps its filter and
// place), the newest of them, sorted by date as the main window's History,
// with the count after.
#include "DataModuleFixture.h"
#include "KeptScreenshot.h"
#include "RecordingPanelHost.h"
#include "data/FieldNames.h"
#include "platform/Table.h"
#include "respond/HistorySearch.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/RespondPanels.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <memory>

namespace {

// Each panel test fills the contact and history tables through the data module, opens the panel on
// a recording host, and reads the result back from the panel's own widgets and list model. Ann is
// the reply's contact and 7 its response until a test changes the host. The panel is made by
// open() and not in SetUp, so a test can file its messages first and decide when the first search
// runs.
class HistorySearchPanelTest : public DataModuleFixture {
protected:
    // Declared before the panel, which is given its address: members are destroyed in reverse
    // order, so the host outlives the panel.
    RecordingPanelHost host;
    std::unique_ptr<SearchDockPanel> panel;
    // Keys of the two contacts; messages carry them in UserID, which is how a message belongs to a
    // contact.
    int ann = 0, bob = 0;

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        host.layoutFile = services.SettingsFolder(QStringLiteral("RspLayout.ddt"));
        // The layout file's folder is made here, missing parents included; path() drops the file
        // name.
        QDir().mkpath(QFileInfo(host.layoutFile).path());
        ann = addContact(QStringLiteral("Ann Smith"), QStringLiteral("ann@example.com"));
        bob = addContact(QStringLiteral("Bob Jones"), QStringLiteral("bob@example.com"));
        host.contactIndex = ann;
        host.responseIndex = 7;
    }
    void TearDown() override
    {
        // The panel goes before the base fixture takes down what the panel was working on. A test
        // that never opened one is fine too: reset() on an empty pointer does nothing.
        panel.reset();
        DataModuleFixture::TearDown();
    }
    // Returns the new row's key, read after Post while the table still stands on that row.
    int addContact(const QString &name, const QString &email)
    {
        Table &t = *dm->tblContacts;
        t.Append();
        t.FieldByName(FieldNames::Contacts::FullName).SetAsString(name);
        t.FieldByName(FieldNames::Contacts::Email).SetAsString(email);
        t.Post();
        return int(t.CurrentKey());
    }
    // Files one message and returns its key, which tests compare with the message the view shows.
    // The date is a floating-point number, so 45100.5 falls between 45100 and 45101. The body text
    // goes into both the plain text and the formatted field.
    qint64 addHistory(const QString &subject, double date, int contact, int response, const QString &body = QString())
    {
        // Written as the program files a message, full-text index row and all.
        Table &t = *dm->tblHistory;
        t.Append();
        t.FieldByName(FieldNames::History::Date).SetAsFloat(date);
        t.FieldByName(FieldNames::History::Subject).SetAsString(subject);
        t.FieldByName(FieldNames::History::PlainTextBody).SetAsString(body);
        t.FieldByName(FieldNames::History::Body).SetAsString(body);
        // Whoever is not Ann gets Bob's address, so a third contact would need a case of its own
        // here.
        t.FieldByName(FieldNames::History::SenderEmail)
            .SetAsString(contact == ann ? QStringLiteral("ann@example.com") : QStringLiteral("bob@example.com"));
        t.FieldByName(FieldNames::History::UserID).SetAsInteger(contact);
        t.FieldByName(FieldNames::History::ResponseID).SetAsInteger(response);
        t.FieldByName(FieldNames::History::HistoryCode).SetAsInteger(1);
        t.Post();
        return t.CurrentKey();
    }
    // Shows the panel without starting a search; the tests do that through ResetToContact,
    // RunHistorySearch or the search controls.
    void open()
    {
        panel = std::make_unique<SearchDockPanel>(&host);
        panel->resize(480, 600);
        panel->show();
    }
    // Reads the Subject column (5) from the view's model, so the order is the one the user sees,
    // sorting included.
    QStringList subjects() const
    {
        QStringList list;
        QAbstractItemModel *m = panel->dxgHistory->model();
        for (int r = 0; r < m->rowCount(); ++r)
            list << m->index(r, 5).data().toString();
        return list;
    }
    // Finds the entry by the type stored as its data, as a type number need not equal its place in
    // the list. The activated signal is sent by hand because Qt emits it only for a user's choice,
    // not for setCurrentIndex.
    void chooseType(int type)
    {
        panel->cmbHistoryFilter->setCurrentIndex(panel->cmbHistoryFilter->findData(type));
        Q_EMIT panel->cmbHistoryFilter->activated(panel->cmbHistoryFilter->currentIndex());
    }
};

TEST_F(HistorySearchPanelTest, ListsTheContactsMessagesAndLeavesTheSharedTableAlone)
{
    const qint64 oldest = addHistory(QStringLiteral("Older"), 45000, ann, 7);
    // Bob's message shares response 7 with Ann's first, while Ann's second has response 3. A
    // search that went by response would therefore list a different pair than one that goes by
    // contact.
    addHistory(QStringLiteral("Bob's"), 45100, bob, 7);
    addHistory(QStringLiteral("Newer"), 45200, ann, 3);
    Table &history = *dm->tblHistory;
    history.Refresh();
    // The shared table is narrowed to Bob while the panel will look for Ann: had the panel used
    // this table, either its list or the filter checked below would come out wrong.
    history.SetFilter(QStringLiteral("UserID=%1").arg(bob));
    history.SetFiltered(true);
    const qint64 place = history.CurrentKey();

    open();
    EXPECT_EQ(panel->cmbHistoryFilter->count(), 4);
    EXPECT_EQ(panel->cmbHistoryFilter->itemText(0), QStringLiteral("Messages of this Contact"));
    // Hidden: nothing is searched until the panel shows.
    panel->ResetToContact(false);
    EXPECT_EQ(panel->SearchCount(), 0);
    EXPECT_TRUE(panel->btnViewContact->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->cmbHistorySearch->isVisibleTo(panel.get()));
    // Runs the search that ResetToContact(false) left pending, which brings the count from 0 to 1.
    panel->RunHistorySearch();
    EXPECT_EQ(panel->SearchCount(), 1);
    EXPECT_EQ(subjects(), (QStringList{"Older", "Newer"}));
    EXPECT_EQ(panel->lblHistoryCount->text(), QStringLiteral("2 messages"));
    // The focused (first) message shows in the view once the list is there.
    EXPECT_EQ(panel->View->MessageIndex(), -1);
    // Showing the message is put off to the event loop, so the view still holds -1 until the
    // events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->View->MessageIndex(), oldest);
    EXPECT_EQ(panel->View->edtSubject->text(), QStringLiteral("Older"));
    // Another row, by the keyboard.
    panel->dxgHistory->setFocus();
    // The first row is current, so Down moves to the second. No events are processed here: the
    // view has to follow the key at once.
    QTest::keyClick(panel->dxgHistory, Qt::Key_Down);
    EXPECT_EQ(panel->View->edtSubject->text(), QStringLiteral("Newer"));

    // The table the main window shows: same filter, same place.
    EXPECT_EQ(history.Filter(), QStringLiteral("UserID=%1").arg(bob));
    EXPECT_TRUE(history.Filtered());
    EXPECT_EQ(history.CurrentKey(), place);

    // Nothing pending: showing the panel again searches nothing.
    panel->RunHistorySearch();
    EXPECT_EQ(panel->SearchCount(), 1);
    // Checks the model's consistency when constructed and again on its signals; in Fatal mode a
    // violation aborts the test run.
    QAbstractItemModelTester tester(panel->dxgHistory->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    KeepScreenshot(panel.get(), QStringLiteral("search_panel"));
}

TEST_F(HistorySearchPanelTest, TheKindsOfSearchShowWholeInTheDropDownList)
{
    open();
    QComboBox *box = panel->cmbHistoryFilter;
    box->showPopup();
    QAbstractItemView *list = box->view();
    ASSERT_TRUE(list->isVisible());
    QCoreApplication::processEvents();
    KeepScreenshot(list->window(), QStringLiteral("search_panel_kinds"));
    // The list as it drops down, and again with room to spare: a text cut
    // short ("Messages of...is Response") draws otherwise in the first.
    const QImage shown = list->viewport()->grab().toImage();
    const int width = shown.width();
    list->window()->resize(list->window()->width() + 400, list->window()->height());
    QCoreApplication::processEvents();
    // The comparison means something only if the list really grew; otherwise both pictures would
    // show the same cut text and match.
    ASSERT_GE(list->viewport()->width(), width + 400);
    const QImage roomy = list->viewport()->grab().toImage();
    for (int i = 0; i < box->count(); ++i) {
        // The rectangle is measured after the widening, so it is cut back to the narrow list's
        // width, less a strip of 6 at the right edge, to cover only what both pictures contain.
        const QRect item = list->visualRect(box->model()->index(i, 0)).intersected(QRect(0, 0, width - 6, shown.height()));
        const qreal scale = shown.devicePixelRatio();
        // visualRect gives logical coordinates, while QImage::copy takes pixels. At a ratio of 2,
        // an item at y 20 and 20 high is copied from y 40, 40 high.
        const QRect pixels(item.topLeft() * scale, item.size() * scale);
        EXPECT_TRUE(shown.copy(pixels) == roomy.copy(pixels)) << box->itemText(i).toStdString();
    }
    box->hidePopup();
}

TEST_F(HistorySearchPanelTest, SortedByDateTheOldestFirstUntilTheUserClicksAHeader)
{
    // Filed out of the order of their dates, with subjects in mixed case.
    addHistory(QStringLiteral("middle"), 45100.5, ann, 7);
    // This message and the one filed last share the date 45200, so their order shows how ties are
    // settled.
    addHistory(QStringLiteral("Last"), 45200, ann, 7);
    addHistory(QStringLiteral("First"), 45000.25, ann, 7);
    addHistory(QStringLiteral("Same day, filed later"), 45200, ann, 7);
    open();
    // With true the search runs at once instead of waiting for RunHistorySearch.
    panel->ResetToContact(true);
    QCoreApplication::processEvents();
    QHeaderView *header = panel->dxgHistory->header();
    EXPECT_EQ(subjects(), (QStringList{"First", "middle", "Last", "Same day, filed later"}));
    // The first row is focused and shown.
    EXPECT_EQ(panel->dxgHistory->currentIndex().row(), 0);
    EXPECT_EQ(panel->View->edtSubject->text(), QStringLiteral("First"));
    // The header says so: the arrow on Date, pointing up.
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    KeepScreenshot(panel.get(), QStringLiteral("search_panel_sorted"));

    // A click on Date turns the order round; the focused message stays focused.
    panel->dxgHistory->setCurrentIndex(panel->dxgHistory->model()->index(1, 5));
    // Clicks the middle of the section, away from the edges where a press would start resizing the
    // column. sectionViewportPosition takes horizontal scrolling into account.
    auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    };
    clickHeader(1);
    // The two messages of the same date keep their filing order in the descending list as well;
    // merely reversing the rows would put "Same day, filed later" first.
    EXPECT_EQ(subjects(), (QStringList{"Last", "Same day, filed later", "middle", "First"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(panel->dxgHistory->model()->index(panel->dxgHistory->currentIndex().row(), 5).data().toString(),
              QStringLiteral("middle"));
    // By subject, without regard to case.
    clickHeader(5);
    EXPECT_EQ(header->sortIndicatorSection(), 5);
    // Comparing by character code would put the lower-case "middle" last, after "Same day, filed
    // later".
    EXPECT_EQ(subjects(), (QStringList{"First", "Last", "middle", "Same day, filed later"}));
    // A new search keeps the order the user chose.
    addHistory(QStringLiteral("Another"), 45300, ann, 7);
    panel->ResetToContact(true);
    EXPECT_EQ(subjects(), (QStringList{"Another", "First", "Last", "middle", "Same day, filed later"}));
    QAbstractItemModelTester tester(panel->dxgHistory->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A second click on the column already sorted by turns it to descending.
    clickHeader(5);
    EXPECT_EQ(subjects().first(), QStringLiteral("Same day, filed later"));
}

TEST_F(HistorySearchPanelTest, TheResponseFilterFollowsTheComposerOnlyWhenChosen)
{
    addHistory(QStringLiteral("Seven"), 45000, ann, 7);
    // Bob's message, so finding it under response 3 also shows that the contact plays no part in
    // that search.
    addHistory(QStringLiteral("Three"), 45100, bob, 3);
    open();
    panel->ResetToContact(true);
    const int searches = panel->SearchCount();
    // Another response in the composer: the contact's list stays.
    host.responseIndex = 3;
    // The panel is visible here, yet the count of searches must not move, since the chosen type
    // does not depend on the response.
    panel->RefreshOnShow(true);
    EXPECT_EQ(panel->SearchCount(), searches);
    chooseType(3);
    EXPECT_EQ(subjects(), QStringList{"Three"});
    host.responseIndex = 7;
    panel->RefreshOnShow(false);   // hidden: waits
    EXPECT_EQ(subjects(), QStringList{"Three"});
    // Carries out the refresh that was held back while hidden, now with response 7.
    panel->RunHistorySearch();
    EXPECT_EQ(subjects(), QStringList{"Seven"});
}

TEST_F(HistorySearchPanelTest, TextAndContactSearches)
{
    addHistory(QStringLiteral("Where is my refund"), 45000, ann, 7, QStringLiteral("I want a refund for the parcel"));
    addHistory(QStringLiteral("Parcel lost"), 45100, bob, 7, QStringLiteral("The parcel never came"));
    addHistory(QStringLiteral("Thanks"), 45200, bob, 7, QStringLiteral("All fine"));
    open();
    panel->ResetToContact(true);
    ASSERT_FALSE(subjects().isEmpty());
    chooseType(4);
    // The contact's messages do not stay under the text search's heading:
    // nothing is typed yet, nothing is listed.
    EXPECT_TRUE(subjects().isEmpty());
    EXPECT_EQ(panel->lblHistoryCount->text(), QStringLiteral("0 messages"));
    EXPECT_TRUE(panel->cmbHistorySearch->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->btnViewContact->isVisibleTo(panel.get()));
    // No text: refused.
    panel->btnHistorySearch->setEnabled(true);
    panel->btnHistorySearch->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified your search text")});
    // All words must occur; a word is also a prefix.
    panel->cmbHistorySearch->setEditText(QStringLiteral("parc"));
    EXPECT_TRUE(panel->btnHistorySearch->isEnabled());
    panel->btnHistorySearch->click();
    // "parc" is found in the body of the first message and in the subject of the second.
    EXPECT_EQ(subjects(), (QStringList{"Where is my refund", "Parcel lost"}));
    // Typed after the text already there, giving "parc refund". Bob's lost parcel has no word
    // starting with "refund" and drops out.
    QTest::keyClicks(panel->cmbHistorySearch->lineEdit(), QStringLiteral(" refund"));
    QTest::keyClick(panel->cmbHistorySearch->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(subjects(), QStringList{"Where is my refund"});
    // The latest search comes first in the remembered list.
    EXPECT_EQ(Options().HistorySearches.value(0), QStringLiteral("parc refund"));
    EXPECT_EQ(Options().HistorySearches.value(1), QStringLiteral("parc"));

    // A contact by name, by address, and a name nobody has (a text search then).
    chooseType(1);
    EXPECT_TRUE(subjects().isEmpty());
    panel->cmbHistorySearch->setEditText(QStringLiteral("Bob Jones"));
    panel->btnHistorySearch->click();
    // "Jones" occurs in none of the messages, so the name has to be resolved to the contact to
    // find these two.
    EXPECT_EQ(subjects(), (QStringList{"Parcel lost", "Thanks"}));
    panel->cmbHistorySearch->setEditText(QStringLiteral("ann@example.com"));
    panel->btnHistorySearch->click();
    EXPECT_EQ(subjects(), QStringList{"Where is my refund"});
    panel->cmbHistorySearch->setEditText(QStringLiteral("fine"));
    panel->btnHistorySearch->click();
    EXPECT_EQ(subjects(), QStringList{"Thanks"});
    // Even when the entry falls back to a text search, it is remembered among the contact entries,
    // because type 1 was chosen.
    EXPECT_EQ(Options().HistoryEmails.value(0), QStringLiteral("fine"));
}

TEST_F(HistorySearchPanelTest, ALongListShowsTheNewestAndCountsAfterwards)
{
    // One transaction around all the inserts spares a commit for each message.
    dm->DBVdr().StartTransaction();
    for (int i = 0; i < SearchDockPanel::MaxRows + 5; ++i)
        addHistory(QStringLiteral("Message %1").arg(i), 45000 + i, ann, 7);
    dm->DBVdr().Commit();
    open();
    panel->ResetToContact(true);
    EXPECT_EQ(panel->RowCount(), SearchDockPanel::MaxRows);
    // Of messages 0 to 204 the five oldest, 0 to 4, are left out; the remaining 200 still run from
    // oldest to newest.
    EXPECT_EQ(subjects().first(), QStringLiteral("Message 5"));
    EXPECT_EQ(subjects().last(), QStringLiteral("Message %1").arg(SearchDockPanel::MaxRows + 4));
    EXPECT_EQ(panel->MatchCount(), -1);   // counted after the first screen shows
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->MatchCount(), SearchDockPanel::MaxRows + 5);
    EXPECT_EQ(panel->lblHistoryCount->text(), QStringLiteral("The newest 200 of 205 messages"));
}

TEST_F(HistorySearchPanelTest, TheFullTextIndexFindsWhatTheFilterFinds)
{
    ASSERT_TRUE(dm->DBVdr().HasFts5());
    addHistory(QStringLiteral("Where is my refund"), 45000, ann, 7, QStringLiteral("I want a refund for the parcel"));
    addHistory(QStringLiteral("Parcel lost"), 45100, bob, 7, QStringLiteral("The parcel never came, no refund"));
    addHistory(QStringLiteral("Thanks"), 45200, bob, 7, QStringLiteral("All fine. Refunded."));
    addHistory(QStringLiteral("Re: Refund"), 45300, ann, 7, QStringLiteral("Parcel"));
    // The texts cover a whole word, two words in either order, a star typed by the user, a word
    // found nowhere, a part of an address, capitals and no text at all.
    for (const char *text : {"refund", "parcel refund", "refund*", "Refund parcel", "nothing", "the", "bob@example",
                             "PARC", ""}) {
        HistorySearch search = MakeHistorySearch(4, QString::fromLatin1(text), ann, 7);
        // Keeps the keys in the order found, so the comparison covers the order too. The limit of
        // 10 is above the four messages filed, so nothing is cut off.
        auto indexes = [&](const HistorySearch &s) {
            QList<qint64> list;
            for (const HistorySearchRow &r : FindNewestHistory(dm->DBVdr(), s, 10))
                list << r.Index;
            return list;
        };
        const QList<qint64> byIndex = indexes(search);
        const qint64 countByIndex = CountHistory(dm->DBVdr(), search);
        // With Words empty only Filter is left to search by, so the same search object runs both
        // ways.
        search.Words.clear();   // the filter's own way
        EXPECT_EQ(byIndex, indexes(search)) << text;
        EXPECT_EQ(countByIndex, CountHistory(dm->DBVdr(), search)) << text;
    }
    // A fixed number besides the comparison, which would also hold if both ways were wrong alike.
    // "Parcel" is in every message but "Thanks".
    EXPECT_EQ(CountHistory(dm->DBVdr(), MakeHistorySearch(4, QStringLiteral("parcel"), ann, 7)), 3);
}

// Needs no fixture: MakeHistorySearch is checked on its returned conditions alone, without a
// database.
TEST(HistorySearchFilter, TheConditionOfEachType)
{
    EXPECT_EQ(MakeHistorySearch(5, QString(), 12, 3).Filter, QStringLiteral("UserID=12"));
    // A contact of -1 does not go into the condition as it stands; -12345 takes its place.
    EXPECT_EQ(MakeHistorySearch(5, QString(), -1, 3).Filter, QStringLiteral("UserID=-12345"));
    EXPECT_EQ(MakeHistorySearch(3, QString(), 12, 3).Filter, QStringLiteral("ResponseID=3"));
    // Words belongs to the text search; a search by response leaves it empty.
    EXPECT_TRUE(MakeHistorySearch(3, QString(), 12, 3).Words.isEmpty());
    // The double space yields no empty word, and each word gets a star to match as a prefix.
    const HistorySearch text = MakeHistorySearch(4, QStringLiteral("big  red"), 12, 3);
    // The same word list is put to four fields joined by OR, so a hit in one field is enough.
    EXPECT_EQ(text.Filter,
              QStringLiteral("TEXTSEARCH(\"big* red*\" in PlainTextBody) OR TEXTSEARCH(\"big* red*\" in Subject) OR "
                             "TEXTSEARCH(\"big* red*\" in SenderEmail) OR TEXTSEARCH(\"big* red*\" in ToRecipients)"));
    EXPECT_EQ(text.Words, QStringLiteral("big* red*"));
    // A star already typed is not doubled.
    EXPECT_EQ(MakeHistorySearch(4, QStringLiteral("exact*"), 12, 3).Words, QStringLiteral("exact*"));
}

} // namespace
