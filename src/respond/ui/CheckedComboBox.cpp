#include "respond/ui/CheckedComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

CheckedComboBox::CheckedComboBox(QWidget *parent) : QComboBox(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    view()->viewport()->installEventFilter(this);
    SelectAllItem = new QAction(QStringLiteral("&Select all"), this);
    SelectAllItem->setObjectName(QStringLiteral("SelectAllItem"));
    DeselectAllItem = new QAction(QStringLiteral("&Deselect all"), this);
    DeselectAllItem->setObjectName(QStringLiteral("DeselectAllItem"));
    connect(SelectAllItem, &QAction::triggered, this, [this] { SetAll(true); });
    connect(DeselectAllItem, &QAction::triggered, this, [this] { SetAll(false); });
    connect(m_model, &QStandardItemModel::itemChanged, this, [this] {
        update();
        Q_EMIT CheckedChanged();
    });
}

void CheckedComboBox::SetItems(const QStringList &items)
{
    const QSignalBlocker block(m_model);
    m_model->clear();
    for (const QString &text : items) {
        auto *item = new QStandardItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        m_model->appendRow(item);
    }
    update();
}

QStringList CheckedComboBox::Items() const
{
    QStringList out;
    for (int i = 0; i < m_model->rowCount(); ++i)
        out.append(m_model->item(i)->text());
    return out;
}

bool CheckedComboBox::IsChecked(int index) const
{
    const QStandardItem *item = m_model->item(index);
    return item && item->checkState() == Qt::Checked;
}

void CheckedComboBox::SetChecked(int index, bool checked)
{
    if (QStandardItem *item = m_model->item(index))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckedComboBox::SetAll(bool checked)
{
    {
        const QSignalBlocker block(m_model);
        for (int i = 0; i < m_model->rowCount(); ++i)
            m_model->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    update();
    Q_EMIT CheckedChanged();
}

void CheckedComboBox::CheckNames(const QString &names)
{
    if (Text() == names)
        return;
    const QString all = QLatin1Char(',') + names.toUpper() + QLatin1Char(',');
    {
        const QSignalBlocker block(m_model);
        for (int i = 0; i < m_model->rowCount(); ++i)
            SetChecked(i, all.contains(QLatin1Char(',') + m_model->item(i)->text().toUpper() + QLatin1Char(',')));
    }
    update();
}

QString CheckedComboBox::Text() const
{
    QStringList names;
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (IsChecked(i))
            names.append(m_model->item(i)->text());
    return names.join(QLatin1Char(','));
}

void CheckedComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = Text();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool CheckedComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QModelIndex index = view()->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (index.isValid())
            SetChecked(index.row(), !IsChecked(index.row()));
        return true;   // the list stays open
    }
    return QComboBox::eventFilter(watched, event);
}

void CheckedComboBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(SelectAllItem);
    menu.addAction(DeselectAllItem);
    menu.exec(event->globalPos());
}
