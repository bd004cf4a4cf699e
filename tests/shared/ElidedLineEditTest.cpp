/*
 * Puts the edit in a window beside a plain line edit and checks it at three widths without the
 * focus, then once with it. The stored text has to stay whole at each width, while the shown text
 * and the tool tip follow the room there is.
 */
#include "UiTestUtil.h"

#include "shared/ui/ElidedLineEdit.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The tool tip the edit shows when the pointer rests on it.
QString ToolTipShown(ElidedLineEdit &edit)
{
    // A tip left over from the case before would otherwise be read as this one's.
    QToolTip::hideText();
    const QPoint at = edit.rect().center();
    QHelpEvent help(QEvent::ToolTip, at, edit.mapToGlobal(at));
    QApplication::sendEvent(&edit, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST(ElidedLineEditTest, ATextTooLongEndsInAnEllipsisAndShowsWholeAsItsToolTip)
{
    const QString text = QStringLiteral("Customer Support <support@example.com>");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new ElidedLineEdit(&window);
    edit->setFrame(false);
    edit->setText(text);
    auto *other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    const int whole = edit->fontMetrics().horizontalAdvance(text);

    const struct {
        int width;
        bool elided;
    } cases[] = {{whole + 40, false}, {whole / 2, true}, {40, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // The layout margins are added on both sides, so the edit itself gets about c.width
        // pixels.
        window.setFixedWidth(c.width + 2 * layout->contentsMargins().left());
        QApplication::processEvents();
        // The focus has to be elsewhere, since the edit shows its whole text while it has it.
        other->setFocus();
        EXPECT_EQ(edit->IsElided(), c.elided);
        EXPECT_EQ(edit->text(), text);
        if (c.elided) {
            EXPECT_TRUE(edit->ShownText().endsWith(QChar(0x2026))) << edit->ShownText().toStdString();
            // Without its last character, the ellipsis, the shown text must be an unchanged
            // beginning of the full one.
            EXPECT_TRUE(text.startsWith(edit->ShownText().chopped(1)));
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->ShownText()), edit->width());
            EXPECT_EQ(ToolTipShown(*edit), text);
        } else {
            EXPECT_EQ(edit->ShownText(), text);
            EXPECT_EQ(ToolTipShown(*edit), QString());
        }
        KeepScreenshot(&window, QStringLiteral("elided-edit-%1").arg(c.width));
    }
    // With the focus the whole text is there to scroll through and select.
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_FALSE(edit->IsElided());
    EXPECT_EQ(edit->ShownText(), text);
    QToolTip::hideText();
}

} // namespace
