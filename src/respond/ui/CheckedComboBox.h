#pragma once
// A drop-down list of check boxes: the closed box shows the checked items'
// texts joined by ","; its context menu checks or clears them all.
#include <QComboBox>
#include <QStringList>

class QStandardItemModel;

class CheckedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CheckedComboBox(QWidget *parent = nullptr);
    void SetItems(const QStringList &items);
    QStringList Items() const;
    bool IsChecked(int index) const;
    void SetChecked(int index, bool checked);
    void SetAll(bool checked);
    // Checks exactly the items named in the ","-separated list (without
    // case); nothing changes when Text() already equals it. No CheckedChanged.
    void CheckNames(const QString &names);
    // The checked items' texts joined by ",".
    QString Text() const;
    QAction *SelectAllItem = nullptr;
    QAction *DeselectAllItem = nullptr;

Q_SIGNALS:
    void CheckedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QStandardItemModel *m_model;
};
