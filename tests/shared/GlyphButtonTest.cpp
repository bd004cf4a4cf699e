/*
 * Exercises the glyph button on its own and inside modal dialogs built on DialogBase. The first
 * tests read properties straight back from buttons that are not shown, and the geometry test feeds
 * a static layout function from a table of rectangles. The dialog tests share one order: the input
 * is handed to WhenModal first, because exec() blocks until the form closes, and the callback then
 * acts on the open form. TestDialog logs what its close query was asked, so a test can tell a
 * refused close from an accepted one.
 */
#include "UiTestUtil.h"

#include "shared/ui/DialogBase.h"
#include "shared/ui/GlyphButton.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace {

// One row of expectations for a standard kind. The image is an index into ImageList::Buttons, and
// no row in the table sets both isDefault and cancel.
struct KindCase {
    GlyphButton::GlyphButtonKind kind;
    const char *caption;
    int modalResult;
    int image;
    bool isDefault;
    bool cancel;
};

// Each standard kind sets caption, result, glyph number and its default or
// cancel role.
TEST(GlyphButtonTest, KindSetsCaptionResultImageAndRole)
{
    // OK and Yes take the default role, Cancel and No the cancel role, and the other six kinds
    // neither. Close shares mrOK with OK, so the modal result alone does not identify a kind.
    const KindCase cases[] = {
        {GlyphButton::bkOK, "OK", mrOK, 0, true, false},
        {GlyphButton::bkCancel, "Cancel", mrCancel, 1, false, true},
        {GlyphButton::bkHelp, "Help", mrNone, 2, false, false},
        {GlyphButton::bkYes, "Yes", mrYes, 3, true, false},
        {GlyphButton::bkNo, "No", mrNo, 4, false, true},
        {GlyphButton::bkClose, "Close", mrOK, 5, false, false},
        {GlyphButton::bkAbort, "Abort", mrAbort, 6, false, false},
        {GlyphButton::bkRetry, "Retry", mrRetry, 7, false, false},
        {GlyphButton::bkIgnore, "Ignore", mrIgnore, 8, false, false},
        {GlyphButton::bkAll, "All", mrAll, 9, false, false},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.caption);
        // A new button for each row, so a role or caption left by the previous kind cannot make
        // the next row pass.
        GlyphButton b;
        b.SetImages(ImageList::Buttons);
        b.SetKind(c.kind);
        EXPECT_EQ(b.text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(b.ModalResult(), c.modalResult);
        EXPECT_EQ(b.ImageIndex(), c.image);
        EXPECT_EQ(b.isDefault(), c.isDefault);
        EXPECT_EQ(b.Cancel(), c.cancel);
        EXPECT_EQ(b.Kind(), c.kind);
        // Every button glyph exists as a real image: two frames side by side.
        ASSERT_FALSE(b.Glyph().isNull());
        // The size is compared in logical pixels, so it holds on a scaled display too: at a ratio
        // of 2 the pixmap itself is 64 x 32.
        EXPECT_EQ(b.Glyph().deviceIndependentSize().toSize(), QSize(32, 16));
    }
}

TEST(GlyphButtonTest, KindReadsCustomAfterCaptionOrGlyphChange)
{
    GlyphButton renamed(GlyphButton::bkOK, nullptr);
    renamed.setText(QStringLiteral("ok"));   // case matters
    EXPECT_EQ(renamed.Kind(), GlyphButton::bkCustom);

    GlyphButton byHand(GlyphButton::bkCancel, nullptr);
    QPixmap glyph(16, 16);
    glyph.fill(Qt::red);
    byHand.SetGlyph(glyph);
    EXPECT_EQ(byHand.Kind(), GlyphButton::bkCustom);
    // Replacing the glyph changes only what Kind() reports; the caption from the old kind stays.
    EXPECT_EQ(byHand.text(), QStringLiteral("Cancel"));
}

TEST(GlyphButtonTest, ImageIndexOutsideTheListGivesNoGlyph)
{
    GlyphButton b;
    b.SetImages(ImageList::Buttons);
    // Valid indexes run from 0 to Count - 1, so these are the nearest one below, the nearest one
    // above and one far beyond.
    for (int index : {-1, ImageRegistry::Count(ImageList::Buttons), 5000}) {
        b.SetImageIndex(index);
        EXPECT_TRUE(b.Glyph().isNull()) << index;
    }
    // A valid index after the bad ones brings a glyph back, which shows that the image list was
    // still attached.
    b.SetImageIndex(3);
    EXPECT_FALSE(b.Glyph().isNull());
    b.ClearImages();
    EXPECT_TRUE(b.Glyph().isNull());
}

TEST(GlyphButtonTest, DisabledButtonShowsTheDisabledFrame)
{
    GlyphButton b(GlyphButton::bkOK, nullptr);
    // Taken before the button is disabled, and as QImage, because images compare by their pixels.
    const QImage normal = b.CurrentGlyphFrame().toImage();
    b.setEnabled(false);
    const QImage disabled = b.CurrentGlyphFrame().toImage();
    ASSERT_EQ(normal.size(), disabled.size());
    EXPECT_NE(normal, disabled);
    const QPixmap strip = b.Glyph();
    const qreal dpr = strip.devicePixelRatio();
    // The second frame starts at logical x 16, but copy() counts device pixels, hence the factor:
    // at a ratio of 2 the rectangle is (32, 0, 32, 32).
    EXPECT_EQ(disabled, strip.copy(QRect(QPoint(16, 0) * dpr, QSize(16, 16) * dpr)).toImage());
}

TEST(GlyphButtonTest, MarginAndNumGlyphsAreKeptInRange)
{
    GlyphButton b;
    b.SetMargin(-2);
    EXPECT_EQ(b.Margin(), -1);
    b.SetMargin(3);
    // A margin below -1 is ignored, not clamped: the 3 set before survives, where clamping would
    // have given -1.
    b.SetMargin(-5);
    EXPECT_EQ(b.Margin(), 3);
    // The number of glyphs, in contrast, is clamped to its upper bound, so 9 becomes 4.
    b.SetNumGlyphs(9);
    EXPECT_EQ(b.NumGlyphs(), 4);
}

// Input and expected rectangles for one CalcLayout call. A margin or spacing of -1 asks for a
// computed gap instead of a fixed one.
struct LayoutCase {
    const char *name;
    GlyphButton::GlyphLayout layout;
    int margin, spacing;
    QSize glyph, caption;
    bool rtl;
    QRect expectGlyph, expectCaption;
};

// Client 100 x 30; glyph 16 x 16; caption 40 x 14.
TEST(GlyphButtonTest, LayoutPlacesGlyphAndCaption)
{
    const QRect client(0, 0, 100, 30);
    const QSize g(16, 16), t(40, 14);
    // Across the layout direction each part is centred by itself: (30 - 16) / 2 = 7 for the glyph
    // and (30 - 14) / 2 = 8 for the caption. On the right the margin counts from the far edge: 100
    // - 5 - 16 = 79, then 79 - 4 - 40 = 35 for the caption. Right-to-left turns a left glyph into
    // exactly that result.
    const LayoutCase cases[] = {
        // Centred together: (100 - 16 - 4 - 40) / 2 = 20.
        {"centred", GlyphButton::blGlyphLeft, -1, 4, g, t, false, QRect(20, 7, 16, 16), QRect(40, 8, 40, 14)},
        // Margin and spacing both a third of the rest: (100 - 56) / 3 = 14.
        {"thirds", GlyphButton::blGlyphLeft, -1, -1, g, t, false, QRect(14, 7, 16, 16), QRect(44, 8, 40, 14)},
        // Fixed margin, spacing half of what is left: (100 - 5 - 16 - 40) / 2 = 19.
        {"spread", GlyphButton::blGlyphLeft, 5, -1, g, t, false, QRect(5, 7, 16, 16), QRect(40, 8, 40, 14)},
        {"right", GlyphButton::blGlyphRight, 5, 4, g, t, false, QRect(79, 7, 16, 16), QRect(35, 8, 40, 14)},
        {"rtl swaps", GlyphButton::blGlyphLeft, 5, 4, g, t, true, QRect(79, 7, 16, 16), QRect(35, 8, 40, 14)},
        {"top", GlyphButton::blGlyphTop, 0, 0, g, t, false, QRect(42, 0, 16, 16), QRect(30, 16, 40, 14)},
        // No glyph: spacing 0 and the caption alone centred.
        {"caption only", GlyphButton::blGlyphLeft, -1, 4, QSize(), t, false, QRect(30, 15, 0, 0),
         QRect(30, 8, 40, 14)},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = GlyphButton::CalcLayout(client, c.glyph, c.caption, c.layout, c.margin, c.spacing, c.rtl);
        // With no glyph its rectangle has no meaning for drawing, so only the caption is compared.
        if (!c.glyph.isEmpty()) {
            EXPECT_EQ(p.glyph, c.expectGlyph);
        }
        EXPECT_EQ(p.caption, c.expectCaption);
    }
}

// A small dialog that refuses OK while its edit is empty.
class TestDialog : public DialogBase {
public:
    explicit TestDialog(QWidget *parent = nullptr) : DialogBase(parent)
    {
        edt = new QLineEdit(this);
        edt->setObjectName(QStringLiteral("edtName"));
        btnOK = new GlyphButton(GlyphButton::bkOK, this);
        btnOK->setObjectName(QStringLiteral("btnOK"));
        btnCancel = new GlyphButton(GlyphButton::bkCancel, this);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        auto *l = new QHBoxLayout(this);
        l->addWidget(edt);
        l->addWidget(btnOK);
        l->addWidget(btnCancel);
    }
    // The dialog owns these widgets as their parent; the pointers are valid only while it lives.
    QLineEdit *edt;
    GlyphButton *btnOK;
    GlyphButton *btnCancel;
    QList<int> asked;

protected:
    bool FormCloseQuery(int result) override
    {
        // Logged before the decision, so refused attempts count as well.
        asked << result;
        return result != mrOK || !edt->text().isEmpty();
    }
};

class TKDialogTest : public UiTest {};

TEST_F(TKDialogTest, OkButtonClosesThroughTheCloseQuery)
{
    TestDialog dlg;
    WhenModal([](QWidget *w) {
        // The cast is unchecked and relies on dlg being the modal form while its exec() runs.
        auto *d = static_cast<TestDialog *>(w);
        Input::mouseClick(d->btnOK, Qt::LeftButton);   // refused: the edit is empty
        EXPECT_TRUE(d->isVisible());
        Input::keyClicks(d->edt, QStringLiteral("x"));
        Input::mouseClick(d->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), int(mrOK));
    // Two entries: the refused click and the accepted one.
    EXPECT_EQ(dlg.asked, (QList<int>{mrOK, mrOK}));
    EXPECT_EQ(dlg.ModalResult(), int(mrOK));
}

TEST_F(TKDialogTest, EscReleaseCancels)
{
    {
        TestDialog dlg;
        // The key goes to the edit, not the form, so Esc has to work while a child has the focus.
        WhenModal([](QWidget *w) { Input::keyClick(static_cast<TestDialog *>(w)->edt, Qt::Key_Escape); });
        EXPECT_EQ(dlg.exec(), int(mrCancel));
        EXPECT_EQ(dlg.asked, QList<int>{mrCancel});
    }
}

TEST_F(TKDialogTest, WindowCloseButtonCancels)
{
    {
        TestDialog dlg;
        WhenModal([](QWidget *w) { w->close(); });
        EXPECT_EQ(dlg.exec(), int(mrCancel));
        EXPECT_EQ(dlg.asked, QList<int>{mrCancel});
    }
}

TEST_F(TKDialogTest, EscClicksTheCancelButtonWithItsOwnResult)
{
    DialogBase dlg;
    // A No button has the cancel role but its own result, so mrNo below proves that Esc went
    // through the button and not through a plain cancel.
    auto *no = new GlyphButton(GlyphButton::bkNo, &dlg);
    auto *l = new QHBoxLayout(&dlg);
    l->addWidget(no);
    WhenModal([](QWidget *w) {
        // A press alone does not close; the release does.
        Input::keyPress(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        Input::keyRelease(w, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.exec(), int(mrNo));
}

TEST_F(TKDialogTest, CloseButtonKindClosesItsForm)
{
    DialogBase dlg;
    auto *close = new GlyphButton(GlyphButton::bkClose, &dlg);
    close->setObjectName(QStringLiteral("btnClose"));
    WhenModal([](QWidget *w) { Input::mouseClick(w->findChild<GlyphButton *>(QStringLiteral("btnClose")), Qt::LeftButton); });
    dlg.exec();
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(TKDialogTest, HelpButtonShowsTheNearestHelpContext)
{
    // Only the outer form carries a context; the panel has none, so the lookup must climb from the
    // button past the panel.
    QWidget form;
    form.setProperty("HelpContext", 240);
    QWidget panel(&form);
    GlyphButton help(GlyphButton::bkHelp, &panel);
    Input::mouseClick(&help, Qt::LeftButton);
    EXPECT_EQ(desktop.helpContexts, QList<int>{240});
}

TEST_F(TKDialogTest, RendersButtonsWithGlyphs)
{
    TestDialog dlg;
    dlg.edt->setText(QStringLiteral("Name"));
    dlg.btnCancel->setEnabled(false);
    dlg.resize(320, 50);
    dlg.show();
    const QImage image = Render(&dlg, QStringLiteral("buttons"));
    // The OK glyph is green somewhere in the button.
    const QRect r = dlg.btnOK->geometry();
    bool green = false;
    for (int x = r.left(); x < r.right() && !green; ++x)
        for (int y = r.top(); y < r.bottom() && !green; ++y) {
            // Widget coordinates are logical while the image is in device pixels: at a ratio of 2,
            // point (50, 10) reads pixel (100, 20).
            const QColor c = image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
            // A dark green such as (0, 128, 0) passes; white and mid grey fail on their red and
            // blue parts.
            green = c.green() > 100 && c.red() < 120 && c.blue() < 60;
        }
    EXPECT_TRUE(green);
}

} // namespace
