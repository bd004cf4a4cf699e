#include "UiTestUtil.h"

#include "ScriptedPrompter.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/ImageOpenDialog.h"
#include "shared/ui/ColorComboBox.h"
#include "shared/ui/FontComboBox.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QVBoxLayout>

namespace {

class ComboBoxesTest : public UiTest {};

TEST_F(ComboBoxesTest, ColourComboListsTheNamedColoursAndCustom)
{
    ColorComboBox box;
    // Sixteen named colours take indexes 0 to 15 and the custom item comes last.
    ASSERT_EQ(box.count(), 17);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.HTMLcolor(), QStringLiteral("#000000"));
    EXPECT_EQ(ColorComboBox::ColorName(7), QStringLiteral("Red"));
    EXPECT_EQ(box.ItemColor(7), clRed);
    EXPECT_EQ(box.ItemColor(15), clTeal);
    // Item texts turn back into their colours.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(StringToColorDef(box.itemText(i), -1), box.ItemColor(i)) << i;
}

struct HtmlCase {
    // Given to SetHTMLcolor; readBack is what HTMLcolor must then return, always in upper case
    // with the leading #.
    const char *written;
    const char *readBack;
    int selected;
    // Blue is in the high byte, so "#FF8000" (red FF, green 80, blue 00) is 0x0080FF here.
    int color;
};

TEST_F(ComboBoxesTest, HtmlColourSelectsTheItem)
{
    // An empty text and an unreadable one differ: the empty one gives black at index 0, the others
    // white at index 3.
    const HtmlCase cases[] = {
        {"#ff0000", "#FF0000", 7, clRed},
        {"#008080", "#008080", 15, clTeal},
        {"", "#000000", 0, clBlack},
        {"#FF8000", "#FF8000", ColorComboBox::CustomIndex, 0x0080FF},
        // Unreadable texts stand for white and read back in the readable form.
        {"xyz", "#FFFFFF", 3, clWhite},
        {"#GG0000", "#FFFFFF", 3, clWhite},
        {"#FF", "#FFFFFF", 3, clWhite},
    };
    for (const HtmlCase &c : cases) {
        SCOPED_TRACE(c.written);
        ColorComboBox box;
        // No case expects navy, so a SetHTMLcolor that left the old colour in place would fail on
        // every row.
        box.SetColorValue(clNavy);
        box.SetHTMLcolor(QString::fromLatin1(c.written));
        EXPECT_EQ(box.HTMLcolor(), QString::fromLatin1(c.readBack));
        EXPECT_EQ(box.currentIndex(), c.selected);
        EXPECT_EQ(box.ColorValue(), c.color);
    }
}

TEST_F(ComboBoxesTest, ColourWithoutNameBecomesTheCustomItem)
{
    ColorComboBox box;
    box.SetColorValue(0x0080FF);   // red 255, green 128, blue 0
    EXPECT_EQ(box.currentIndex(), int(ColorComboBox::CustomIndex));
    EXPECT_EQ(box.HTMLcolor(), QStringLiteral("#FF8000"));
    EXPECT_EQ(box.ItemColor(ColorComboBox::CustomIndex), 0x0080FF);
    // Going back to a named colour must leave the custom item again.
    box.SetColorValue(clPurple);
    EXPECT_EQ(box.currentIndex(), 6);
}

TEST_F(ComboBoxesTest, ChoosingWithTheKeyboardSetsTheColour)
{
    ColorComboBox box;
    int changes = 0;
    QObject::connect(&box, &ColorComboBox::OnChange, &box, [&] { ++changes; });
    box.show();
    // A new box stands on index 0, black, so one step down lands on gray. The single key press
    // must report exactly one change.
    Input::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.ColorValue(), clGray);
    EXPECT_EQ(box.HTMLcolor(), QStringLiteral("#808080"));
    EXPECT_EQ(changes, 1);
}

TEST_F(ComboBoxesTest, CustomItemOpensTheColourDialogAndKeepsCustomColours)
{
    const QString file = TempPath(QStringLiteral("Colors.txt"));
    QList<QColor> offered;
    QColor startedOn;
    // Both the colour and the custom list come by reference: what the hook writes there is the
    // user's choice, and returning true accepts it.
    desktop.chooseColor = [&](QWidget *, QColor &color, QList<QColor> &custom) {
        startedOn = color;
        offered = custom;
        custom[0] = QColor(1, 2, 3);
        color = QColor(255, 128, 0);
        return true;
    };
    ColorComboBox box;
    // The file is set before the dialog opens, since the custom colours are kept there.
    box.SetColorFile(file);
    box.SetColorValue(clBlue);
    box.show();
    // End jumps to the last item, the custom one, and choosing it runs the hook before keyClick
    // returns, so the results can be checked at once.
    Input::keyClick(&box, Qt::Key_End);
    // The dialog starts on white, not on the blue that was selected before.
    EXPECT_EQ(startedOn, QColor(255, 255, 255));
    // Stops the test here if the list is short, as the next lines index into it.
    ASSERT_EQ(offered.size(), 16);
    EXPECT_EQ(offered[1], QColor(128, 128, 128));   // "ColorB=808080"
    EXPECT_EQ(offered[4], QColor(0, 0, 128));       // "ColorE=800000" is blue, green, red
    EXPECT_EQ(box.HTMLcolor(), QStringLiteral("#FF8000"));
    EXPECT_EQ(box.currentIndex(), int(ColorComboBox::CustomIndex));

    QString saved;
    ASSERT_TRUE(ReadTextFile(file, saved));
    // The changed first slot, red 1, green 2, blue 3, is written blue first as 030201. The
    // untouched second slot is saved too, and lines end in CR LF.
    EXPECT_TRUE(saved.startsWith(QStringLiteral("ColorA=030201\r\nColorB=808080\r\n"))) << saved.toStdString();
    // The next opening offers what the file keeps.
    EXPECT_EQ(ColorComboBox::LoadCustomColors(file)[0], QColor(1, 2, 3));
}

TEST_F(ComboBoxesTest, CancellingTheColourDialogKeepsThePreviousColour)
{
    desktop.chooseColor = [](QWidget *, QColor &color, QList<QColor> &) {
        // The colour is changed although the dialog is then cancelled, to show that the box drops
        // it and returns to maroon instead of staying on the custom item.
        color = Qt::green;
        return false;
    };
    ColorComboBox box;
    box.SetColorValue(clMaroon);
    box.show();
    Input::keyClick(&box, Qt::Key_End);
    EXPECT_EQ(box.ColorValue(), clMaroon);
    EXPECT_EQ(box.currentIndex(), 8);
    EXPECT_EQ(box.HTMLcolor(), QStringLiteral("#800000"));
}

TEST_F(ComboBoxesTest, FontComboListsFamiliesAndSelectsByName)
{
    FontComboBox box;
    // An empty list would make count() - 1 below a row that does not exist.
    ASSERT_GT(box.count(), 0);
    EXPECT_EQ(box.maxVisibleItems(), 16);
    for (int i = 0; i < box.count(); ++i)
        EXPECT_FALSE(SameText(box.itemText(i), QStringLiteral("Default")));
    const QString family = box.itemText(box.count() - 1);
    box.SetFontName(family);
    EXPECT_EQ(box.FontName(), family);
    // A family that is not in the list clears the selection; it neither keeps the last one nor
    // adds an item.
    box.SetFontName(QStringLiteral("No Such Font Family"));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_TRUE(box.FontName().isEmpty());

    box.SetTTonly(true);
    for (int i = 0; i < box.count(); ++i)
        EXPECT_TRUE(FontComboBox::IsTrueType(box.itemText(i))) << box.itemText(i).toStdString();
}

// Where two foundries ship a family Qt names it once for each, with the
// foundry in brackets: the list offers the family once, by its own name,
// and a name with a foundry (a setting written before) selects it.
TEST_F(ComboBoxesTest, FontComboListsEachFamilyOnceWithoutItsFoundry)
{
    FontComboBox box;
    // Seven names shrink to four: each doubled family is merged, "Default" is left out and the
    // rest is sorted. Passing the names in keeps the result independent of the fonts installed.
    box.SetInstalledFamilies({QStringLiteral("Nimbus Sans [URW ]"), QStringLiteral("C059 [UKWN]"),
                              QStringLiteral("DejaVu Sans"), QStringLiteral("C059 [URW ]"), QStringLiteral("Default"),
                              QStringLiteral("Nimbus Sans [UKWN]"), QStringLiteral("Z003 [URW ]")});
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("C059"), QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans"),
                                  QStringLiteral("Z003")}));
    box.SetFontName(QStringLiteral("Nimbus Sans [UKWN]"));
    EXPECT_EQ(box.FontName(), QStringLiteral("Nimbus Sans"));
    box.SetFontName(QStringLiteral("Z003"));
    EXPECT_EQ(box.FontName(), QStringLiteral("Z003"));
}

TEST_F(ComboBoxesTest, RendersTheCombos)
{
    QWidget form;
    auto *l = new QVBoxLayout(&form);
    auto *font = new FontComboBox(&form);
    font->SetFontName(font->itemText(0));
    auto *color = new ColorComboBox(&form);
    color->SetColorValue(clRed);
    auto *plain = new ColorComboBox(&form);
    plain->SetShowText(false);
    plain->SetColorValue(0x0080FF);
    l->addWidget(font);
    l->addWidget(color);
    l->addWidget(plain);
    form.resize(220, 110);
    form.show();
    const QImage image = Render(&form, QStringLiteral("combos"));
    // The red swatch is there.
    const QRect r = color->geometry();
    // The geometry is in logical pixels and the image in device pixels: at a ratio of 2, point
    // (12, 30) is pixel (24, 60).
    const qreal dpr = image.devicePixelRatio();
    EXPECT_EQ(image.pixelColor(QPoint(r.left() + 12, r.center().y()) * dpr), QColor(255, 0, 0));

    // The popup has to be open while it is rendered, because the picture is taken of the view's
    // own window.
    font->showPopup();
    Render(font->view()->window(), QStringLiteral("fontlist"));
    font->hidePopup();
    color->showPopup();
    Render(color->view()->window(), QStringLiteral("colorlist"));
    color->hidePopup();
}

// A symbol font draws the letters of its own name as its symbols. Every name
// in the list, and the chosen one in the closed box, reads as the box's own
// font writes it, with a sample of the symbols after a symbol font's name;
// the other families keep their own typeface. The first, a middle and the
// last row are symbol fonts.
TEST_F(ComboBoxesTest, EveryFontNameReadsInTheList)
{
    const QStringList symbols{QStringLiteral("D050000L"), QStringLiteral("OpenSymbol"),
                              QStringLiteral("Standard Symbols PS")};
    // Without these fonts the comparison would prove nothing, so the test stops and names the
    // packages.
    for (const QString &family : symbols)
        ASSERT_TRUE(QFontDatabase::hasFamily(family))
            << family.toStdString() << " is not installed (fonts-urw-base35, fonts-opensymbol)";
    const QStringList families{symbols[0], QStringLiteral("DejaVu Sans Mono"), symbols[1], QStringLiteral("DejaVu Serif"),
                               symbols[2]};
    // The same list with every name in the box's own font.
    FontComboBox box, plain;
    plain.SetUseItemFont(false);
    // Both boxes get the same families and width, so a point in one list shows the same spot in
    // the other.
    for (FontComboBox *b : {&box, &plain}) {
        b->SetInstalledFamilies(families);
        b->resize(260, b->sizeHint().height());
        b->show();
    }
    ASSERT_EQ(box.count(), families.size());
    box.showPopup();
    plain.showPopup();
    Render(box.view()->window(), QStringLiteral("fontlist_symbols"));
    // The rows as the list's viewport draws them (visualRect's coordinates).
    const QImage list = box.view()->viewport()->grab().toImage();
    const QImage reference = plain.view()->viewport()->grab().toImage();
    box.hidePopup();
    plain.hidePopup();
    ASSERT_EQ(list.size(), reference.size());
    const qreal dpr = list.devicePixelRatio();
    // True when the two lists agree at every logical point of the area; the first difference ends
    // the search.
    const auto same = [&](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (list.pixel(QPoint(x, y) * dpr) != reference.pixel(QPoint(x, y) * dpr))
                    return false;
        return true;
    };
    // Anything but the row's background (its colour at its right end in the reference).
    const auto inked = [&](const QImage &image, const QRect &area) {
        // The background is read from the reference even when the other image is searched, since a
        // sample of symbols could reach the right end there. Reading it for each row also copes
        // with a highlighted one.
        const QColor background = reference.pixelColor(QPoint(area.right(), area.top()) * dpr);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(QPoint(x, y) * dpr) != background)
                    return true;
        return false;
    };
    const QRect shown(QPoint(0, 0), list.deviceIndependentSize().toSize());
    for (int row = 0; row < box.count(); ++row) {
        const QString family = box.itemText(row);
        SCOPED_TRACE(family.toStdString());
        // Clipped to the viewport, so that no pixel is read outside the images.
        const QRect item = box.view()->visualRect(box.model()->index(row, 0)).intersected(shown);
        // For a name 70 pixels wide this gives 22 + 70 + 2 = 94, and the area after it starts at
        // 100 and runs to the row's right edge.
        const int nameEnd = 22 + QFontMetrics(box.font()).horizontalAdvance(family) + 2;
        const QRect name(item.left(), item.top(), nameEnd, item.height());
        const QRect after(item.left() + nameEnd + 6, item.top(), item.width() - nameEnd - 6, item.height());
        if (symbols.contains(family)) {
            EXPECT_TRUE(same(name));
            EXPECT_TRUE(inked(list, after)) << "no sample of the symbols";
            // The reference is blank here, so the ink found in the other list is the sample and
            // not the end of the name.
            EXPECT_FALSE(inked(reference, after));
        } else if (!SameText(box.font().family(), family)) {
            // The box's own family is left out above, as it looks the same in both lists.
            EXPECT_FALSE(same(item)) << "not in its own typeface";
        }
    }
    // The chosen symbol font in the closed box.
    for (const QString &family : symbols) {
        SCOPED_TRACE(family.toStdString());
        box.SetFontName(family);
        plain.SetFontName(family);
        // The whole closed box must match the plain one, so no symbol sample is drawn here, unlike
        // in the list.
        EXPECT_EQ(box.grab().toImage(), plain.grab().toImage());
    }
    KeepScreenshot(&box, QStringLiteral("fontcombo_symbol_font"));
}

TEST_F(ComboBoxesTest, OpenDialogGoesThroughThePrompter)
{
    ScriptedPrompter prompter;
    // Only one answer is queued: the first Execute uses it up and the second counts as cancelled.
    prompter.answerText(QStringLiteral("/tmp/picture.jpg"));
    ImageOpenDialog dlg;
    dlg.SetDefaultView(ImageOpenDialog::ovThumbnails);
    dlg.Title = QStringLiteral("Insert Image");
    dlg.FileName = QStringLiteral("/home/user/Pictures/old.png");
    dlg.Filter = QStringLiteral("Images (*.jpg)|*.jpg");
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, QStringLiteral("/tmp/picture.jpg"));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].caption, QStringLiteral("Insert Image"));

    EXPECT_FALSE(dlg.Execute());   // cancelled
    // Cancelling keeps the name from the last accepted call.
    EXPECT_EQ(dlg.FileName, QStringLiteral("/tmp/picture.jpg"));
}

} // namespace
