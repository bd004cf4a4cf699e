#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QApplication>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
const QString kLong = QStringLiteral("imap.mail-server-with-a-long-name.example-company.internal.example.org");
const QString kPath = QStringLiteral("/home/ann/Documents/Customer Service/Quick Texts/Replies to the Spring Campaign");

// The application object (the test main builds the program's own) keeps
// this for every window.

// A window with a page of three boxes (first, middle, last) and a second page
// of one box; boxes may be filled when the window builds them, in its show
// handling, or later. The application object shows their starts.
class BoxWindow : public QDialog {
public:
    BoxWindow()
    {
        pages = new QStackedWidget(this);
        auto *first = new QWidget(pages);
        auto *column = new QVBoxLayout(first);
        for (const char *name : {"edtFirst", "edtMiddle", "edtLast"}) {
            auto *edit = new QLineEdit(first);
            edit->setObjectName(QLatin1String(name));
            edit->setFixedWidth(120);
            column->addWidget(edit);
        }
        second = new QLineEdit(pages);
        second->setFixedWidth(120);
        pages->addWidget(first);
        pages->addWidget(second);
        (new QVBoxLayout(this))->addWidget(pages);
    }
    QLineEdit *Box(const char *name) const { return findChild<QLineEdit *>(QLatin1String(name)); }

    QString filledOnShow;
    QStackedWidget *pages;
    QLineEdit *second;

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        if (!filledOnShow.isNull())
            Box("edtMiddle")->setText(filledOnShow);
    }
};
} // namespace

// A box opens with the start of its value, however the window filled it:
// the first, middle and last box of a page, long and short values, a value
// set in the window's show handling, and a box on a page that comes into
// view later (filled while the window was open).
TEST(LineEditStartTest, BoxesShowTheStartOfTheValuesTheWindowOpensWith)
{
    const struct {
        const char *what;
        QString first, middle, last, onShow;
    } cases[] = {
        {"long values", kLong, kPath, kLong, QString()},
        {"short and long", QStringLiteral("pop.example.org"), kLong, QStringLiteral("x"), QString()},
        {"filled on show", kPath, QString(), QString(), kLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BoxWindow window;
        window.Box("edtFirst")->setText(c.first);
        window.Box("edtMiddle")->setText(c.middle);
        window.Box("edtLast")->setText(c.last);
        window.filledOnShow = c.onShow;
        window.show();
        for (const char *name : {"edtFirst", "edtMiddle", "edtLast"}) {
            QLineEdit *box = window.Box(name);
            EXPECT_EQ(box->cursorPosition(), 0) << name << ": " << box->text().toStdString();
        }
        if (!c.onShow.isNull()) {
            EXPECT_EQ(window.Box("edtMiddle")->text(), c.onShow);
        }

        window.second->setText(kPath);
        ASSERT_EQ(window.second->cursorPosition(), kPath.size());
        window.pages->setCurrentIndex(1);
        EXPECT_EQ(window.second->cursorPosition(), 0);

        // The next record of a record window: values set while shown.
        window.pages->setCurrentIndex(0);
        window.Box("edtFirst")->setText(kLong + QStringLiteral(".next"));
        window.Box("edtLast")->setText(QStringLiteral("pop.example.org"));
        EXPECT_EQ(window.Box("edtFirst")->cursorPosition(), 0);
        EXPECT_EQ(window.Box("edtLast")->cursorPosition(), 0);
        // The same text again (setText moves the caret to the end all the same).
        window.Box("edtLast")->setText(QStringLiteral("pop.example.org"));
        EXPECT_EQ(window.Box("edtLast")->cursorPosition(), 0);
    }
}

// Values the program sets where the box's signals do not tell: a window
// filling its boxes again under signal blockers (a new value, and the same
// value again, which moves the caret to the end all the same) shows their
// starts once the boxes are drawn; a combo box's text set before its window
// or page comes into view shows its start there.
TEST(LineEditStartTest, ValuesSetWithoutSignalsOrInComboBoxesShowTheirStarts)
{
    BoxWindow window;
    auto *combo = new QComboBox(window.pages->widget(0));
    combo->setEditable(true);
    combo->setFixedWidth(120);
    window.pages->widget(0)->layout()->addWidget(combo);
    auto *later = new QComboBox(window.pages);
    later->setEditable(true);
    later->setFixedWidth(120);
    window.pages->addWidget(later);
    combo->setEditText(kLong);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0) << "combo box filled before its window opened";

    for (const char *round : {"filled again", "the same values again"}) {
        SCOPED_TRACE(round);
        const QString value = kPath;
        // (A box with the focus is left to its own code.)
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        std::list<QSignalBlocker> blockers;
        for (QWidget *w : window.findChildren<QWidget *>())
            blockers.emplace_back(w);
        window.Box("edtFirst")->setText(value);
        window.Box("edtLast")->setText(kLong);
        later->setEditText(kLong);
        blockers.clear();
        ASSERT_EQ(window.Box("edtFirst")->cursorPosition(), value.size());
        QApplication::processEvents();   // drawn
        EXPECT_EQ(window.Box("edtFirst")->cursorPosition(), 0);
        EXPECT_EQ(window.Box("edtLast")->cursorPosition(), 0);
        window.pages->setCurrentIndex(2);
        EXPECT_EQ(later->lineEdit()->cursorPosition(), 0) << "combo box filled on a page not shown";
        window.pages->setCurrentIndex(0);
    }

    // The user's caret at the end stays once the box loses the focus, even
    // before the box is drawn again.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit *box = window.Box("edtMiddle");
    box->setText(kLong);
    box->setFocus();
    QApplication::processEvents();
    box->setCursorPosition(5);
    QApplication::processEvents();
    QTest::keyClick(box, Qt::Key_End);
    window.Box("edtFirst")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(box->cursorPosition(), kLong.size());
}

// What the user did in a box stays: the caret where typing put it (also when
// its page comes into view again), a selection, a caret placed inside the
// value, the section a date box steps, a combo box's text typed on. A value the program sets again shows its start at the next opening.
TEST(LineEditStartTest, TheUsersCaretSelectionAndDateSectionStay)
{
    BoxWindow window;
    QLineEdit *typed = window.Box("edtFirst");
    QLineEdit *selected = window.Box("edtMiddle");
    typed->setText(kLong);
    selected->setText(kPath);
    selected->selectAll();
    // A caret the program placed inside a value (where a field is to go).
    QLineEdit *placed = window.Box("edtLast");
    placed->setText(QStringLiteral("Hello ,"));
    placed->setCursorPosition(6);
    auto *date = new QDateEdit(QDate(2026, 12, 15), &window);
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date->setCurrentSection(QDateTimeEdit::YearSection);
    date->findChild<QLineEdit *>()->end(false);
    ASSERT_EQ(date->currentSection(), QDateTimeEdit::YearSection);
    auto *search = new QComboBox(&window);
    search->setEditable(true);
    window.show();
    // A combo box's text goes on where the user types after it.
    search->setEditText(kLong);
    EXPECT_EQ(search->lineEdit()->cursorPosition(), kLong.size());
    EXPECT_EQ(typed->cursorPosition(), 0);
    EXPECT_EQ(selected->selectedText(), kPath);
    EXPECT_EQ(placed->cursorPosition(), 6);
    EXPECT_EQ(date->currentSection(), QDateTimeEdit::YearSection);

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    typed->setFocus();
    ASSERT_TRUE(typed->hasFocus());
    QTest::keyClick(typed, Qt::Key_End);
    QTest::keyClicks(typed, QStringLiteral(":993"));
    ASSERT_EQ(typed->text(), kLong + QStringLiteral(":993"));
    // A box that reworks what is typed into it (with the focus) keeps the
    // caret where its own code puts it.
    QTest::keyClicks(typed, QStringLiteral("x"));
    typed->setText(typed->text().toUpper());
    EXPECT_EQ(typed->cursorPosition(), typed->text().size());
    QTest::keyClick(typed, Qt::Key_Backspace);
    const int caret = typed->cursorPosition();
    ASSERT_EQ(caret, typed->text().size());
    window.pages->setCurrentIndex(1);
    window.pages->setCurrentIndex(0);
    EXPECT_EQ(typed->cursorPosition(), caret);
}
