// A grid's quick text cells draw the very pixels the style draws for the
// same cell: plain, cut short, selected, focused, coloured and bold, each
// left or right alignment, empty, also when the caller has measured the text; cells it does not draw (an image,
// several lines, a centred text) are left to the style.

#include "shell/ui/GridTextCell.h"
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// Makes the view's protected initViewItemOption reachable, so the tests start from the font,
// palette, elide mode and wrap flag a real tree view hands its delegate.
class CellView : public QTreeView {
public:
    using QTreeView::QTreeView;
    QStyleOptionViewItem Option() const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return option;
    }
};

// Publishes the protected initStyleOption, which Render needs to fill an option from the model
// before it calls the quick path directly.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    using QStyledItemDelegate::initStyleOption;
};

struct CellCase {
    const char *name;
    QString text;
    int width;
    Qt::Alignment alignment;
    // Added to State_Enabled by Option(), so State_None still gives an enabled cell.
    QStyle::State extra;
    // A default-made colour is invalid and leaves the item without a foreground of its own.
    QColor colour;
    bool bold;
    qreal points = 0; // the view's font size when 0
};

// Both pictures start from the same loud background, so a pixel one path fills and the other
// leaves alone shows up as a difference.
QImage Blank(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    return image;
}

// Each test puts an item at (0,0), builds an option with Option() and has Render draw it twice,
// once by the delegate and once by PaintPlainTextCell. The model, view and delegate are made anew
// for each test, so settings such as word wrap don't carry over.
class GridTextCellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setModel(&model);
        view.setTextElideMode(Qt::ElideRight);
        view.resize(400, 200);
        model.setColumnCount(1);
        model.setRowCount(1);
    }

    // The cell at (0,0) drawn by the style and by the quick path, with the
    // state and size the view gives it.
    // KnownWidth is handed on as the caller's measure of the text.
    bool Render(const QStyleOptionViewItem &base, QImage *standard, QImage *quick, qreal KnownWidth = -1)
    {
        // The caller must have set an item at (0,0) first; both paths read their text, font and
        // colours from it.
        const QModelIndex index = model.index(0, 0);
        *standard = Blank(base.rect.size());
        {
            QPainter painter(standard);
            delegate.paint(&painter, base, index);
        }
        *quick = Blank(base.rect.size());
        // The delegate's paint fills its own copy of the option from the index, so it gets the
        // bare base. The quick path takes no index, so its option is filled here.
        QStyleOptionViewItem option = base;
        delegate.initStyleOption(&option, index);
        // This painter ends when the function returns, so the picture is finished before the
        // caller compares it.
        QPainter painter(quick);
        return PaintPlainTextCell(&painter, option, KnownWidth);
    }

    QStyleOptionViewItem Option(int width, QStyle::State extra, int height = 18) const
    {
        // Asks the view afresh at each call, so a setting changed on the view between two calls
        // takes effect.
        QStyleOptionViewItem option = view.Option();
        option.rect = QRect(0, 0, width, height);
        option.state |= QStyle::State_Enabled | extra;
        return option;
    }

    QStandardItemModel model;
    CellView view;
    CellDelegate delegate;
};

TEST_F(GridTextCellTest, TextCellsMatchTheStylesPicture)
{
    // Wider than every column it is used in, from 150 pixels down to 24, so those cases must
    // shorten it.
    const QString longText = QStringLiteral("A subject far too long to be shown whole in a narrow column of the grid");
    const QStyle::State none = QStyle::State_None;
    const std::vector<CellCase> cases = {
        {"short", QStringLiteral("Re: Your order"), 150, Qt::AlignLeft | Qt::AlignVCenter, none, {}, false},
        {"cut short", longText, 150, Qt::AlignLeft | Qt::AlignVCenter, none, {}, false},
        {"cut to dots", longText, 24, Qt::AlignLeft | Qt::AlignVCenter, none, {}, false},
        {"selected", QStringLiteral("jane@example.com"), 150, Qt::AlignLeft | Qt::AlignVCenter,
         QStyle::State_Selected | QStyle::State_Active, {}, false},
        {"selected inactive", QStringLiteral("jane@example.com"), 150, Qt::AlignLeft | Qt::AlignVCenter,
         QStyle::State_Selected, {}, false},
        {"focused", QStringLiteral("Focus here"), 150, Qt::AlignLeft | Qt::AlignVCenter,
         QStyle::State_HasFocus | QStyle::State_Active, {}, false},
        {"coloured bold", QStringLiteral("Overdue message"), 150, Qt::AlignLeft | Qt::AlignVCenter, none,
         QColor(Qt::red), true},
        {"bold cut short", longText, 120, Qt::AlignLeft | Qt::AlignVCenter, none, QColor(0, 0, 160), true},
        {"right", QStringLiteral("12 KB"), 70, Qt::AlignRight | Qt::AlignVCenter, none, {}, false},
        {"right cut short", longText, 70, Qt::AlignRight | Qt::AlignVCenter, none, {}, false},
        {"top", QStringLiteral("Top line"), 90, Qt::AlignLeft | Qt::AlignTop, none, {}, false},
        {"empty", QString(), 100, Qt::AlignLeft | Qt::AlignVCenter, QStyle::State_Selected | QStyle::State_Active,
         {}, false},
        {"larger font", QStringLiteral("Re: Your order"), 150, Qt::AlignLeft | Qt::AlignVCenter, none, {}, false,
         13.5},
        {"larger font right cut short", longText, 90, Qt::AlignRight | Qt::AlignVCenter, none, {}, true, 11},
        {"accents", QStringLiteral("Ré: Grüße aus Zürich, señor Ødegård"), 110, Qt::AlignLeft | Qt::AlignVCenter,
         none, {}, false},
    };
    for (const CellCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new item is needed for each case: setItem hands it to the model, which deletes the one
        // it replaces.
        auto *item = new QStandardItem(c.text);
        item->setTextAlignment(c.alignment);
        if (c.colour.isValid())
            item->setForeground(c.colour);
        if (c.bold || c.points > 0) {
            // Starts from the view's font so that only weight and size differ: "coloured bold"
            // keeps the view's size, "larger font" gets 13.5 points at normal weight.
            QFont font = view.font();
            font.setBold(c.bold);
            if (c.points > 0)
                font.setPointSizeF(c.points);
            item->setFont(font);
        }
        model.setItem(0, 0, item);
        // Rows of even and odd heights place the line on half pixels
        // differently.
        for (const int height : {18, 19, 24}) {
            SCOPED_TRACE(height);
            QImage standard, quick;
            // A refusal stops the test here, since there would be no quick picture to compare.
            ASSERT_TRUE(Render(Option(c.width, c.extra, height), &standard, &quick));
            EXPECT_TRUE(standard == quick);
            // The same picture when the caller has measured the text (its
            // width rounded to whole pixels, plus one), fitting or not.
            QStyleOptionViewItem measured = Option(c.width, c.extra, height);
            // Puts the item's own font into the option, so the measure below is right for the bold
            // and larger cases too.
            delegate.initStyleOption(&measured, model.index(0, 0));
            QImage known;
            // The empty text measures 0 and is passed as 1, so it stays distinct from the default
            // of -1.
            ASSERT_TRUE(Render(Option(c.width, c.extra, height), &standard, &known,
                               measured.fontMetrics.horizontalAdvance(c.text) + 1));
            EXPECT_TRUE(standard == known);
            // Pictures are kept only for a mismatch and only when the variable names a folder;
            // "cut short" at height 19 gives cell-cut-short-19-style.png and its -quick twin.
            if (standard != quick && !qEnvironmentVariableIsEmpty("VR_SCREENSHOTS")) {
                const QString base = qEnvironmentVariable("VR_SCREENSHOTS") + QLatin1String("/cell-") +
                                     QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')) +
                                     QLatin1Char('-') + QString::number(height);
                standard.save(base + QLatin1String("-style.png"));
                quick.save(base + QLatin1String("-quick.png"));
            }
        }
    }
}

// A false return means the cell was declined, and it must come with an untouched canvas so that
// the style can draw there.
TEST_F(GridTextCellTest, CellsItDoesNotDrawAreLeftToTheStyle)
{
    QPixmap image(16, 16);
    image.fill(Qt::blue);
    struct Case {
        const char *name;
        QStandardItem *item;
    };
    // These items have no owner until the loop hands each to the model, which deletes it when the
    // next one takes its place; a pointer is good only during its own turn.
    auto *withImage = new QStandardItem(QIcon(image), QStringLiteral("With an image"));
    auto *twoLines = new QStandardItem(QStringLiteral("First line\nsecond line"));
    auto *tab = new QStandardItem(QStringLiteral("A\tB"));
    auto *rightToLeft = new QStandardItem(QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"));
    auto *centred = new QStandardItem(QStringLiteral("3"));
    centred->setTextAlignment(Qt::AlignCenter);
    auto *checked = new QStandardItem(QStringLiteral("Checked"));
    checked->setCheckable(true);
    // Setting a state gives the item check data, from which initStyleOption asks for a check box.
    checked->setCheckState(Qt::Checked);
    const std::vector<Case> cases = {{"image", withImage},
                                     {"two lines", twoLines},
                                     {"tab", tab},
                                     {"right to left", rightToLeft},
                                     {"centred", centred},
                                     {"check box", checked}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.setItem(0, 0, c.item);
        QImage standard, quick;
        // Expects rather than asserts, so one wrongly accepted cell doesn't hide the results of
        // the rest.
        EXPECT_FALSE(Render(Option(150, QStyle::State_None), &standard, &quick));
        EXPECT_TRUE(quick == Blank(quick.size()));
    }

    // A wrapping view's cells go to the style too.
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Wrapped")));
    // Must come before Option(), which copies the wrap flag from the view. The text is one short
    // word, so the flag alone causes the refusal.
    view.setWordWrap(true);
    QImage standard, quick;
    EXPECT_FALSE(Render(Option(150, QStyle::State_None), &standard, &quick));
}

} // namespace
