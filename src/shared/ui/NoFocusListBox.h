#pragma once
#include <QListWidget>
#include <QStyledItemDelegate>

// Draws items without the focus rectangle.
class NoFocusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        o.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, o, index);
    }
};

// A list box that never draws a focus rectangle around its current item.
class NoFocusListBox : public QListWidget {
    Q_OBJECT
public:
    explicit NoFocusListBox(QWidget *parent = nullptr) : QListWidget(parent)
    {
        setItemDelegate(new NoFocusDelegate(this));
    }
};
