// The program's insert-field popup as the Options dialog borrows it.
#include "KeptScreenshot.h"
#include "../shell/ShellFixture.h"
#include "fields/ui/InsertFieldMenu.h"
#include "fields/ui/SelectFieldDialog.h"
#include "shared/ui/GlyphButton.h"
#include "settings/MainServices.h"
#include "settings/ui/OptionsDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "platform/ProgramServices.h"

namespace {
using InsertFieldMenuTest = ShellTest;
} // namespace

// Covers the popup as another dialog uses it: shown for a salutation box, then its insert and help
// items triggered one after the other.
TEST_F(InsertFieldMenuTest, TheOptionsSalutationBorrowsTheInsertFieldPopup)
{
    Window();
    InsertFieldMenu &popup = *Services().insertFieldPopup;
    QMenu *menu = popup.popInsertField;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("popInsertField"));
    for (QAction *item : menu->actions())
        if (!item->isSeparator()) {
            EXPECT_FALSE(item->icon().pixmap(16, 16).isNull()) << item->text().toStdString() << " has no image";
        }

    QWidget dialog;
    auto *salutation = new QComboBox(&dialog);
    salutation->setEditable(true);
    // The text has seven characters, so cursor position 6 lies between the space and the comma.
    // The inserted token must land there and leave the comma behind it.
    salutation->setEditText(QStringLiteral("Hello ,"));
    salutation->lineEdit()->setCursorPosition(6);
    auto *button = new QPushButton(QStringLiteral("Field..."), &dialog);
    dialog.show();

    Services().optionsDialogHost->ShowInsertFieldPopup(button, salutation);
    EXPECT_TRUE(menu->isVisible());
    // VR_SCREENSHOTS keeps a picture of the popup for a look.
    if (qEnvironmentVariableIsSet("VR_SCREENSHOTS")) {
        KeepScreenshot(menu, QStringLiteral("insert-field-popup"));
    }
    // The popup remembers the box it was opened for, and the insert item triggered below writes to
    // it after the menu is hidden again.
    EXPECT_TRUE(popup.InsertFieldTarget.data() == salutation);
    EXPECT_TRUE(popup.InsertFieldExtraNames.isEmpty());
    menu->hide();

    // Must be queued before trigger(): the picker is modal, so trigger() returns only once it
    // closes, and this lambda runs inside the picker's own event loop.
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<SelectFieldDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->cmbCategory->setCurrentIndex(picker->cmbCategory->findText(QStringLiteral("Message Fields")));
        // An exact match keeps longer field names containing this one out of the result.
        const QList<QListWidgetItem *> rows =
            picker->lstFields->findItems(QStringLiteral("MESSAGE_SENDER_FIRST_NAME"), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        picker->lstFields->setCurrentItem(rows.first());
        QTest::mouseClick(picker->btnOK, Qt::LeftButton);
    });
    menu->findChild<QAction *>(QStringLiteral("tbiInsertField"))->trigger();
    EXPECT_EQ(salutation->currentText(), QStringLiteral("Hello %MESSAGE_SENDER_FIRST_NAME%,"));

    // The help item must open one page, the local help file index11.htm.
    menu->findChild<QAction *>(QStringLiteral("tbiFieldHelp"))->trigger();
    ASSERT_EQ(helpPages.size(), 1);
    EXPECT_EQ(helpPages.first(), QUrl::fromLocalFile(GetHelpFolder() + QStringLiteral("index11.htm")));
}
