#pragma once
// Every text a window shows its user: its caption and those of its docked
// panels, labels, buttons, check boxes, group box titles, tabs, the choices
// of its combo boxes, the items and headings of its lists, trees and tables,
// and the items of its menus and toolbars (menus built as they open are
// opened first). Mnemonics ("&") and shortcut columns are left out.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>
#include "Mnemonics.h"

inline QString ShownText(const QString &text)
{
    return WithoutMnemonics(text.section(QLatin1Char('\t'), 0, 0)).simplified();
}

inline void AddShownText(QSet<QString> &texts, const QString &raw)
{
    const QString text = ShownText(raw);
    if (text.isEmpty())
        return;
    texts.insert(text);
    // A count after a name ("Inbox (3)") names the same item.
    static const QRegularExpression count(QStringLiteral("\\s+\\(\\d+\\)$"));
    texts.insert(QString(text).remove(count));
}

inline void AddModelTexts(QSet<QString> &texts, const QAbstractItemModel *model, const QModelIndex &parent,
                          int depth = 0)
{
    if (!model || depth > 4)
        return;
    for (int row = 0; row < model->rowCount(parent) && row < 500; ++row)
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            AddShownText(texts, index.data().toString());
            if (column == 0)
                AddModelTexts(texts, model, index, depth + 1);
        }
    if (!parent.isValid())
        for (int column = 0; column < model->columnCount(); ++column)
            AddShownText(texts, model->headerData(column, Qt::Horizontal).toString());
}

inline void AddWindowTexts(QSet<QString> &texts, QWidget *window)
{
    AddShownText(texts, window->windowTitle());
    // Menus built as they open.
    for (QMenu *menu : window->findChildren<QMenu *>())
        Q_EMIT menu->aboutToShow();
    for (QAction *action : window->findChildren<QAction *>()) {
        AddShownText(texts, action->text());
        AddShownText(texts, action->iconText());
    }
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (auto *menu = qobject_cast<QMenu *>(w)) {
            AddShownText(texts, menu->title());
            for (QAction *action : menu->actions())
                AddShownText(texts, action->text());
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            QTextDocument document;
            document.setHtml(label->text());
            AddShownText(texts, Qt::mightBeRichText(label->text()) ? document.toPlainText() : label->text());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            AddShownText(texts, button->text());
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            AddShownText(texts, box->title());
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                AddShownText(texts, tabs->tabText(i));
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                AddShownText(texts, combo->itemText(i));
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            AddShownText(texts, edit->placeholderText());
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            AddModelTexts(texts, view->model(), view->rootIndex());
        } else if (auto *dock = qobject_cast<QDockWidget *>(w)) {
            AddShownText(texts, dock->windowTitle());
        }
        if (w->isWindow())
            AddShownText(texts, w->windowTitle());
    }
}
