#include "platform/ui/ApplicationStyle.h"
#include "KeptScreenshot.h"
#include <QApplication>
#include <QMenuBar>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QImage Drawn(const QIcon &icon, int size) { return icon.pixmap(size, size).toImage(); }

} // namespace

// The application object installs the style once, over the platform's own;
// the extension buttons' icons it gives, read only when drawn, are the
// platform style's, in the layout direction of the moment they were asked
// for; every other icon is the platform style's as it is.
TEST(ApplicationStyleTest, GivesThePlatformStylesIconsAndReadsTheExtensionArrowsWhenDrawn)
{
    auto *style = qobject_cast<ApplicationStyle *>(QApplication::style());
    ASSERT_NE(style, nullptr);
    ApplicationStyle::Install();
    EXPECT_EQ(QApplication::style(), style);
    const QStyle *base = style->baseStyle();
    ASSERT_NE(base, nullptr);
    EXPECT_FALSE(qobject_cast<const ApplicationStyle *>(base));

    struct Case {
        QStyle::StandardPixmap which;
        Qt::LayoutDirection direction;
    };
    for (const Case c : {Case{QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight},
                         Case{QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft},
                         Case{QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight},
                         Case{QStyle::SP_MessageBoxWarning, Qt::LeftToRight}}) {
        SCOPED_TRACE(int(c.which) * 10 + int(c.direction));
        QStyleOption option;
        option.direction = c.direction;
        const QIcon expected = base->standardIcon(c.which, &option);
        ASSERT_FALSE(expected.isNull());
        // Asked with the option, and asked without one while the application
        // runs in that direction (as a bar asks), then drawn after the
        // direction changed back.
        QGuiApplication::setLayoutDirection(c.direction);
        const QIcon withoutOption = style->standardIcon(c.which);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        for (const QIcon &icon : {style->standardIcon(c.which, &option), withoutOption}) {
            EXPECT_FALSE(icon.isNull());
            EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
            for (const int size : {16, 24, 32})
                EXPECT_EQ(Drawn(icon, size), Drawn(expected, size)) << size;
            EXPECT_EQ(icon.actualSize(QSize(64, 64)), expected.actualSize(QSize(64, 64)));
        }
    }
    // The directions differ, so the comparison above tells them apart.
    QStyleOption rtl;
    rtl.direction = Qt::RightToLeft;
    EXPECT_NE(Drawn(base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton), 16),
              Drawn(base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rtl), 16));

    // The bars' own extension buttons draw the platform's arrows.
    QMenuBar menuBar;
    QToolBar toolBar;
    for (QWidget *bar : {static_cast<QWidget *>(&menuBar), static_cast<QWidget *>(&toolBar)}) {
        const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>();
        ASSERT_FALSE(buttons.isEmpty()) << bar->metaObject()->className();
        for (QToolButton *button : buttons)
            EXPECT_EQ(Drawn(button->icon(), 16),
                      Drawn(base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton), 16))
                << bar->metaObject()->className();
    }
    // A bar too narrow for its buttons shows its extension button.
    for (int i = 0; i < 8; ++i)
        toolBar.addAction(QStringLiteral("Command %1").arg(i));
    toolBar.setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar.resize(160, 40);
    toolBar.show();
    QApplication::processEvents();
    auto *extension = toolBar.findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->isVisible());
    KeepScreenshot(&toolBar, QStringLiteral("narrow_tool_bar"));
}
