#include "UiTestUtil.h"

#include "shared/ui/ControlStatusBar.h"
#include "shared/ui/FileIcons.h"
#include "shared/ui/NoFocusListBox.h"

#include <QFile>
#include <QPainter>
#include <QProgressBar>

namespace {

class SmallControlsTest : public UiTest {};

TEST_F(SmallControlsTest, FileIconNumbersFollowTheFileType)
{
    const QString a = TempPath(QStringLiteral("a.txt"));
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const int text = GetSystemIconIndex(TempPath(QStringLiteral("missing.txt")));
    const int pdf = GetSystemIconIndex(TempPath(QStringLiteral("missing.pdf")));
    EXPECT_GE(text, 0);
    EXPECT_GE(pdf, 0);
    EXPECT_EQ(GetSystemIconIndex(TempPath(QStringLiteral("other.TXT"))), text);
    EXPECT_GE(GetSystemIconIndex(a), 0);
    EXPECT_EQ(GetSystemIconIndex(QString()), -1);
    FileIcons icons;
    EXPECT_FALSE(icons.Failed());
    EXPECT_TRUE(icons.Icon(-1).isNull());
}

// Records the state each item is painted with.
class StateProbe : public NoFocusDelegate {
public:
    using NoFocusDelegate::NoFocusDelegate;
    mutable QList<bool> focus;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        NoFocusDelegate::initStyleOption(option, index);
        focus << bool(option->state & QStyle::State_HasFocus);
    }
};

TEST_F(SmallControlsTest, NoFocusListNeverPaintsTheFocusFrame)
{
    NoFocusListBox list;
    auto *probe = new StateProbe(&list);
    list.setItemDelegate(probe);
    list.addItems({QStringLiteral("report.pdf"), QStringLiteral("photo.jpg")});
    list.resize(200, 60);
    list.show();
    QApplication::setActiveWindow(&list);
    list.setFocus();
    list.setCurrentRow(1);
    list.grab();
    ASSERT_FALSE(probe->focus.isEmpty());
    EXPECT_FALSE(probe->focus.contains(true));
}

TEST_F(SmallControlsTest, StatusBarHoldsControls)
{
    ControlStatusBar bar;
    auto *progress = new QProgressBar(&bar);
    progress->setObjectName(QStringLiteral("pbrStatus"));
    bar.addPermanentWidget(progress);
    bar.showMessage(QStringLiteral("Ready"));
    bar.resize(300, 24);
    bar.show();
    EXPECT_EQ(bar.findChild<QProgressBar *>(QStringLiteral("pbrStatus")), progress);
    Render(&bar, QStringLiteral("statusbar"));
}

} // namespace
