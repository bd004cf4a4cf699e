#pragma once
// A user's choice in a combo box: the list drops down and the item of that
// caption is clicked, so the combo's own signals run as they do for a user.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

inline void ChooseComboItem(QComboBox *combo, const QString &caption)
{
    const int index = combo->findText(caption);
    ASSERT_GE(index, 0) << "no item " << caption.toStdString();
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    ASSERT_TRUE(view->isVisible()) << "the list did not drop down";
    const QModelIndex item = combo->model()->index(index, combo->modelColumn());
    view->scrollTo(item);
    // The part of the row the list shows (a row may be wider than a narrow list).
    const QPoint centre = view->visualRect(item).intersected(view->viewport()->rect()).center();
    QTest::mouseMove(view->viewport(), centre);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isVisible()) << "the list stayed open";
    EXPECT_EQ(combo->currentIndex(), index);
}
