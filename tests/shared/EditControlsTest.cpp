#include "UiTestUtil.h"

#include "shared/ui/HeaderPanel.h"
#include "shared/ui/PathLabel.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/StringGrid.h"
#include "shared/ui/UrlTextEdit.h"

#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPair>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class EditControlsTest : public UiTest {};

// A form with the spin edit and a second control to move the focus to.
struct SpinForm {
    QWidget form;
    SpinEdit *spn;
    QLineEdit *other;
    SpinForm()
    {
        auto *l = new QVBoxLayout(&form);
        spn = new SpinEdit(&form);
        spn->setObjectName(QStringLiteral("spnValue"));
        other = new QLineEdit(&form);
        l->addWidget(spn);
        l->addWidget(other);
        form.show();
        QApplication::setActiveWindow(&form);
    }
    void TypeAndLeave(const QString &text)
    {
        spn->setFocus();
        spn->selectAll();
        Input::keyClicks(spn, text);
        other->setFocus();
    }
};

TEST_F(EditControlsTest, SpinEditLimitsWhenLeaving)
{
    struct Case {
        int min, max;
        const char *typed;
        const char *shown;
        int value;
    };
    const Case cases[] = {
        {0, 0, "123456", "123456", 123456},   // equal limits: no limit
        {0, 0, "-77", "-77", -77},
        {1, 10, "50", "10", 10},
        {1, 10, "-5", "1", 1},
        {1, 10, "7", "7", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SpinForm f;
        f.spn->SetMinValue(c.min);
        f.spn->SetMaxValue(c.max);
        f.TypeAndLeave(QString::fromLatin1(c.typed));
        EXPECT_EQ(f.spn->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(f.spn->Value(), c.value);
    }
}

TEST_F(EditControlsTest, SpinEditTextThatIsNoNumberReadsAsMinValue)
{
    SpinEdit spn;
    EXPECT_EQ(spn.text(), QStringLiteral("0"));
    spn.SetMinValue(3);
    spn.SetMaxValue(9);
    spn.setText(QStringLiteral("abc"));
    EXPECT_EQ(spn.Value(), 3);
}

TEST_F(EditControlsTest, SpinEditDropsCharactersThatAreNoPartOfANumber)
{
    SpinForm f;
    f.spn->setText(QString());
    f.spn->setFocus();
    Input::keyClicks(f.spn, QStringLiteral("1a2 x+-3."));
    EXPECT_EQ(f.spn->text(), QStringLiteral("12+-3."));

    f.spn->SetEditorEnabled(false);
    Input::keyClicks(f.spn, QStringLiteral("4"));
    Input::keyClick(f.spn, Qt::Key_Backspace);
    EXPECT_EQ(f.spn->text(), QStringLiteral("12+-3."));
}

// Return and Enter in a spin edit press the dialog's default button and
// Escape its cancel button, as in a line edit, whether typing is allowed or
// not; none of them changes the number.
TEST_F(EditControlsTest, SpinEditPassesReturnAndEscapeToTheDialog)
{
    for (const bool editorEnabled : {true, false}) {
        SCOPED_TRACE(editorEnabled ? "typing allowed" : "no typing");
        QDialog dialog;
        auto *l = new QVBoxLayout(&dialog);
        auto *spn = new SpinEdit(&dialog);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        l->addWidget(spn);
        l->addWidget(ok);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        spn->SetEditorEnabled(editorEnabled);
        spn->SetValue(25);
        // (with the characters a keyboard gives for them)
        const QList<QPair<Qt::Key, QString>> keys{
            {Qt::Key_Return, QStringLiteral("\r")}, {Qt::Key_Enter, QStringLiteral("\r")},
            {Qt::Key_Escape, QStringLiteral("\x1b")}};
        for (const auto &[key, text] : keys) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            dialog.setResult(-1);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            spn->setFocus();
            Input::keyClick(spn, key, text);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), key == Qt::Key_Escape ? int(QDialog::Rejected) : int(QDialog::Accepted));
            EXPECT_EQ(spn->text(), QStringLiteral("25"));
        }
    }
}

TEST_F(EditControlsTest, SpinEditArrowsAndButtonsStepByIncrement)
{
    SpinForm f;
    f.spn->SetMinValue(0);
    f.spn->SetMaxValue(20);
    f.spn->SetIncrement(5);
    f.spn->SetValue(10);
    Input::keyClick(f.spn, Qt::Key_Up);
    EXPECT_EQ(f.spn->Value(), 15);
    Input::keyClick(f.spn, Qt::Key_Up);
    Input::keyClick(f.spn, Qt::Key_Up);
    EXPECT_EQ(f.spn->Value(), 20);   // held at the limit
    f.other->setFocus();
    f.spn->DownButton()->click();
    EXPECT_EQ(f.spn->Value(), 15);
    EXPECT_TRUE(f.spn->hasFocus());   // a button click focuses the edit

    // Without typing allowed the buttons still work; read-only they do not.
    f.spn->SetEditorEnabled(false);
    f.spn->UpButton()->click();
    EXPECT_EQ(f.spn->Value(), 20);
    f.spn->setReadOnly(true);
    f.spn->DownButton()->click();
    Input::keyClick(f.spn, Qt::Key_Down);
    EXPECT_EQ(f.spn->Value(), 20);

    f.spn->setEnabled(false);
    EXPECT_FALSE(f.spn->UpButton()->isEnabled());
    EXPECT_FALSE(f.spn->DownButton()->isEnabled());
}

TEST_F(EditControlsTest, GridEllipsisKeepsOneCharacterAtLeast)
{
    const QFontMetrics fm(QApplication::font());
    const QString text = QStringLiteral("Customer Address");
    EXPECT_EQ(StringGrid::EllipsizedText(fm, text, 1000), text);
    // Narrower than "..." plus margins: one character and "...".
    EXPECT_EQ(StringGrid::EllipsizedText(fm, text, 2), QStringLiteral("C..."));
    // Trailing spaces go before "...".
    const int roomForCustomer = fm.horizontalAdvance(QStringLiteral("Customer ...")) ;
    EXPECT_EQ(StringGrid::EllipsizedText(fm, text, roomForCustomer), QStringLiteral("Customer..."));
}

TEST_F(EditControlsTest, GridAutoColumnWidths)
{
    StringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.resize(300, 120);
    grid.show();
    const int client = grid.viewport()->width();
    for (int c = 0; c < 3; ++c)
        grid.SetColWidths(c, 50);

    grid.SetAutoWidthColumn(1);
    grid.SetAutoColumnWidthMode(StringGrid::acwAutoSizeColumn);
    // The auto column takes what the others leave: client - 2 x (50 + 1) - 1;
    // the others share their room again, the last one taking the rest.
    EXPECT_EQ(grid.ColWidths(1), client - 2 * 51 - 1);
    EXPECT_EQ(grid.ColWidths(0), 50);
    EXPECT_EQ(grid.ColWidths(2), 52);

    // Never narrower than the minimum (less the grid line).
    for (int c = 0; c < 3; ++c)
        grid.SetColWidths(c, 200);
    grid.SetMinimumAutoColumnWidth(40);
    grid.UpdateColumnWidths();
    EXPECT_EQ(grid.ColWidths(1), 39);

    grid.SetAutoColumnWidthMode(StringGrid::acwEqualWidths);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(grid.ColWidths(c), client / 3);

    grid.SetCells(2, 1, QStringLiteral("A much longer cell text"));
    grid.SetAutoWidthColumn(2);
    grid.SetAutoColumnWidthMode(StringGrid::acwFitToColumnTextWidth);
    EXPECT_EQ(grid.ColWidths(2), grid.fontMetrics().horizontalAdvance(QStringLiteral("A much longer cell text")) + 9);
}

TEST_F(EditControlsTest, GridSharesWhatTheAutoColumnGaveUp)
{
    // Columns of 50 and 80 (+1 line each), the auto column 0 set to 20: the
    // rest R = 21 + 51 + 81 - 20 = 133; column 1 gets 133 / 2 - 1 = 65, the
    // last column what is left of R (68) less the line.
    EXPECT_EQ(StringGrid::SetAutoColumn({50, 50, 80}, 0, 20, 1), (QVector<int>{20, 65, 67}));
    EXPECT_EQ(StringGrid::SetAutoColumn({50}, 0, 20, 1), (QVector<int>{20}));
    EXPECT_EQ(StringGrid::SetAutoColumn({50, 50}, 5, 20, 1), (QVector<int>{50, 50}));
}

TEST_F(EditControlsTest, GridRendersFixedCellsAndEllipses)
{
    StringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    grid.SetBoldTopRow(true);
    grid.SetEllipsesForWideText(true);
    const char *cells[4][3] = {{"", "Field", "Value"},
                               {"1", "First Name", "Alexandra Catherine Montgomery"},
                               {"2", "Company", "Orvelt"},
                               {"3", "Country", "New Zealand"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            grid.SetCells(c, r, QString::fromLatin1(cells[r][c]));
    grid.resize(260, 110);
    grid.SetColWidths(0, 24);
    grid.SetColWidths(1, 90);
    grid.SetAutoWidthColumn(2);
    grid.SetAutoColumnWidthMode(StringGrid::acwAutoSizeColumn);
    grid.show();
    const QImage image = Render(&grid, QStringLiteral("stringgrid"));
    // A fixed cell is painted in the button colour, a plain one in the base colour.
    const qreal dpr = image.devicePixelRatio();
    EXPECT_EQ(image.pixelColor(QPoint(3, 30) * dpr), grid.palette().color(QPalette::Button));
    EXPECT_EQ(image.pixelColor(QPoint(grid.ColWidths(0) + grid.ColWidths(1) + 3, 35) * dpr),
              grid.palette().color(QPalette::Base));
}

TEST_F(EditControlsTest, HeaderPanelGradientOnlyWithTwoColours)
{
    HeaderPanel hdr;
    hdr.resize(300, 34);
    hdr.SetTitle(QStringLiteral("Inbox"));
    hdr.show();
    QImage image = Render(&hdr, QStringLiteral("headerpanel"));
    const qreal dpr = image.devicePixelRatio();
    const QColor left = image.pixelColor(QPoint(2, 30) * dpr);
    const QColor right = image.pixelColor(QPoint(297, 30) * dpr);
    EXPECT_NE(left, right);
    EXPECT_EQ(hdr.Title(), QStringLiteral("  Inbox"));

    hdr.SetBeginColor(0x00FF00);
    hdr.SetEndColor(0x00FF00);
    image = hdr.grab().toImage();
    EXPECT_EQ(image.pixelColor(QPoint(2, 30) * dpr), image.pixelColor(QPoint(297, 30) * dpr));
    EXPECT_NE(image.pixelColor(QPoint(2, 30) * dpr), QColor(0, 255, 0));
}

TEST_F(EditControlsTest, HeaderPanelTitleIsShortenedToTheWidth)
{
    HeaderPanel hdr;
    hdr.resize(260, 34);
    hdr.SetTitle(QStringLiteral("Messages that are awaiting a reply from you"));
    EXPECT_TRUE(hdr.Title().startsWith(QStringLiteral("  Messages"))) << hdr.Title().toStdString();
    EXPECT_TRUE(hdr.Title().endsWith(QStringLiteral("...")));
    EXPECT_LE(QFontMetrics(hdr.font()).horizontalAdvance(hdr.Title().mid(2)), 200);
}

TEST_F(EditControlsTest, HeaderPanelTitleFollowsTheWidthItShowsAt)
{
    const QString title = QStringLiteral("Messages that are awaiting a reply from you");
    QWidget form;
    form.resize(700, 100);
    auto *hdr = new HeaderPanel(&form);
    hdr->hide();
    form.show();
    // Given while hidden and narrow, the title is fitted to the width the
    // panel shows at, and fitted again when that width changes.
    hdr->setGeometry(0, 0, 200, 34);
    hdr->SetTitle(title);
    hdr->setGeometry(0, 0, 600, 34);
    hdr->show();
    EXPECT_EQ(hdr->Title(), QStringLiteral("  ") + title);
    hdr->resize(200, 34);
    EXPECT_TRUE(hdr->Title().endsWith(QStringLiteral("..."))) << hdr->Title().toStdString();
    EXPECT_LE(QFontMetrics(hdr->font()).horizontalAdvance(hdr->Title().mid(2)), 140);
    hdr->resize(600, 34);
    EXPECT_EQ(hdr->Title(), QStringLiteral("  ") + title);
    // A title read back while the panel is still hidden is the one it shows.
    hdr->hide();
    hdr->SetTitle(QStringLiteral("Inbox"));
    EXPECT_EQ(hdr->Title(), QStringLiteral("  Inbox"));
}

TEST_F(EditControlsTest, HeaderPanelCollapsesAndExpandsThePageControl)
{
    QWidget form;
    auto *l = new QVBoxLayout(&form);
    auto *hdr = new HeaderPanel(&form);
    hdr->setFixedHeight(34);
    auto *tabs = new QTabWidget(&form);
    for (const char *name : {"tabInformation", "tabMessages", "tabHelp"}) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(name));
        tabs->addTab(page, QLatin1String(name));
    }
    tabs->setCurrentIndex(1);
    l->addWidget(hdr);
    l->addWidget(tabs, 1);
    form.resize(400, 300);
    hdr->SetAssociatedPageControl(tabs);
    hdr->SetIgnoreTabs(QStringLiteral("tabHelp"));
    hdr->SetImages(ImageList::Grid);
    hdr->SetCollapsedImageIndex(108);
    hdr->SetExpandedImageIndex(13);
    form.show();
    const int expandedHeight = tabs->height();

    QList<bool> calls;
    QObject::connect(hdr, &HeaderPanel::OnChangeHeight, hdr,
                     [&](QObject *, bool collapsed, int *, int *) { calls << collapsed; });
    Input::mouseClick(hdr->ButtonImage());
    EXPECT_TRUE(hdr->Collapsed());
    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_TRUE(tabs->isTabVisible(2));   // named in IgnoreTabs
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->minimumHeight(), tabs->maximumHeight());
    EXPECT_EQ(hdr->ButtonImage()->toolTip(), QStringLiteral("Click here to expand the display"));

    Input::mouseClick(hdr->ButtonImage());
    EXPECT_FALSE(hdr->Collapsed());
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_EQ(tabs->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(tabs->height(), expandedHeight);
    EXPECT_EQ(hdr->ButtonImage()->toolTip(), QStringLiteral("Click here to collapse the display"));
    EXPECT_EQ(calls, (QList<bool>{true, false}));

    // Hiding the buttons while collapsed expands.
    Input::mouseClick(hdr->ButtonImage());
    hdr->SetButtonsVisible(false);
    EXPECT_FALSE(hdr->Collapsed());
    EXPECT_TRUE(hdr->ButtonImage()->pixmap().isNull());
}

// A URL edit in a window, with the address at the start of its second line.
struct UrlForm {
    UrlTextEdit edit;
    RecordingControlDesktop desktop;
    ScopedService<ControlDesktop> installedDesktop{&ProgramServices::controlDesktop, &desktop};
    QStringList &opened = desktop.targets;
    UrlForm()
    {
        edit.resize(400, 120);
        edit.setPlainText(QStringLiteral("See our site:\nhttps://www.example.com/help. Thanks"));
        edit.show();
    }
    void ClickOnAddress()
    {
        QTextCursor c(edit.document());
        c.setPosition(20);
        const QRect r = edit.cursorRect(c);
        Input::mouseClick(edit.viewport(), Qt::LeftButton, r.center() + QPoint(2, 0));
    }
};

TEST_F(EditControlsTest, UrlEditFindsAddressesWithoutTrailingPunctuation)
{
    const QString text = QStringLiteral("Visit www.example.com, or (https://a.b/c?d=1). mailto:x@y.z");
    QStringList found;
    for (const auto &r : UrlTextEdit::FindUrls(text))
        found << text.mid(r.first, r.second);
    EXPECT_EQ(found, (QStringList{QStringLiteral("www.example.com"), QStringLiteral("https://a.b/c?d=1"),
                                  QStringLiteral("mailto:x@y.z")}));
}

TEST_F(EditControlsTest, ReadOnlyUrlEditOpensAClickedAddress)
{
    UrlForm f;
    f.edit.setReadOnly(true);
    f.ClickOnAddress();
    EXPECT_EQ(f.opened, QStringList{QStringLiteral("https://www.example.com/help")});
    Render(&f.edit, QStringLiteral("urledit"));
}

TEST_F(EditControlsTest, EditableUrlEditOpensNothing)
{
    UrlForm f;
    f.ClickOnAddress();
    EXPECT_TRUE(f.opened.isEmpty());
}

TEST_F(EditControlsTest, UrlClickHandlerGetsTheAddressInstead)
{
    UrlForm f;
    f.edit.setReadOnly(true);
    QStringList handled;
    QObject::connect(&f.edit, &UrlTextEdit::OnUrlClick, &f.edit,
                     [&](QObject *, const QString &url) { handled << url; });
    f.ClickOnAddress();
    EXPECT_EQ(handled, QStringList{QStringLiteral("https://www.example.com/help")});
    EXPECT_TRUE(f.opened.isEmpty());

    f.edit.SetUrlDetect(false);
    f.ClickOnAddress();
    EXPECT_EQ(handled.size(), 1);
}

TEST_F(EditControlsTest, PathLabelShortensFoldersOrCutsTheEnd)
{
    const QFontMetrics fm(QApplication::font());
    const QString path = QStringLiteral("/home/user/Documents/Projects/2024/Letters/reply.txt");
    EXPECT_EQ(PathLabel::ShortenPath(fm, path, 10000), path);
    const QString want = QStringLiteral("/.../Letters/reply.txt");
    const int width = fm.horizontalAdvance(QStringLiteral("/.../2024/Letters/reply.txt")) - 1;
    EXPECT_EQ(PathLabel::ShortenPath(fm, path, width), want);
    EXPECT_EQ(PathLabel::TruncateEnd(fm, QStringLiteral("abcdef"), fm.horizontalAdvance(QStringLiteral("ab..."))),
              QStringLiteral("ab..."));
    EXPECT_EQ(PathLabel::TruncateEnd(fm, QStringLiteral("abcdef"), 1), QStringLiteral("..."));

    PathLabel label;
    label.setText(path);
    label.resize(fm.horizontalAdvance(want) + 4, 20);
    EXPECT_EQ(label.ShownText(label.contentsRect().width()), want);
    label.SetTruncateOnly(true);
    EXPECT_TRUE(label.ShownText(label.contentsRect().width()).startsWith(QStringLiteral("/home/")));
    label.show();
    Render(&label, QStringLiteral("pathlabel"));
}

TEST_F(EditControlsTest, LinkLabelOpensItsLinkThenReportsTheClick)
{
    QStringList events;
    QWidget form;
    auto *link = new LinkLabel(QStringLiteral("Visit our web site"), &form);
    link->SetLink(QStringLiteral("https://www.example.com/"));
    // The click is reported after the link opened.
    QObject::connect(link, &LinkLabel::OnClick, link, [&] {
        for (const QString &target : std::as_const(desktop.targets))
            events << QStringLiteral("open ") + target;
        desktop.targets.clear();
        events << QStringLiteral("click");
    });
    EXPECT_EQ(link->toolTip(), QStringLiteral("https://www.example.com/"));
    form.show();
    Input::mouseClick(link);
    EXPECT_EQ(events, (QStringList{QStringLiteral("open https://www.example.com/"), QStringLiteral("click")}));

    link->SetLink(QString());
    Input::mouseClick(link);
    EXPECT_EQ(events.size(), 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    link->adjustSize();
    Render(link, QStringLiteral("linklabel"));
}

} // namespace
