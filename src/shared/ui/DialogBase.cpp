#include "shared/ui/DialogBase.h"
#include "shared/ui/FormPlacement.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

DialogBase::DialogBase(QWidget *parent) : QDialog(parent) {}

DialogBase::~DialogBase()
{
    if (m_escArmed)
        qApp->removeEventFilter(this);
    if (m_placement)
        m_placement->FormDestroy();
}

FormPlacement *DialogBase::UsePlacement(const QString &keyPath, const QString &section)
{
    if (!m_placement)
        m_placement = new FormPlacement(this);
    m_placement->SetUseRegistry(true);
    m_placement->SetIniFileName(keyPath);
    m_placement->SetIniSection(section);
    return m_placement;
}

bool DialogBase::FormCloseQuery(int result)
{
    Q_UNUSED(result)
    return true;
}

void DialogBase::done(int result)
{
    if (m_closing)
        return;
    m_closing = true;
    const bool allowed = FormCloseQuery(result);
    m_closing = false;
    if (!allowed)
        return;
    m_modalResult = result;
    if (m_placement)
        m_placement->FormCloseQuery();
    QDialog::done(result);
}

void DialogBase::accept() { done(mrOK); }

void DialogBase::reject() { done(mrCancel); }

void DialogBase::showEvent(QShowEvent *event)
{
    m_modalResult = mrNone;
    QDialog::showEvent(event);
}

void DialogBase::closeEvent(QCloseEvent *event)
{
    // The window's close button: the same road as Cancel. A refused close
    // query keeps the window.
    if (isVisible()) {
        reject();
        if (isVisible())
            event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DialogBase::keyPressEvent(QKeyEvent *event)
{
    // Esc acts when it is released; its press, when no control took it for
    // itself, only arms the release.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!m_escArmed) {
            m_escArmed = true;
            // Some controls (line edits) take every Esc release for themselves,
            // so the release is watched before it reaches them.
            qApp->installEventFilter(this);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

bool DialogBase::eventFilter(QObject *watched, QEvent *event)
{
    if (m_escArmed && event->type() == QEvent::KeyRelease && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            keyReleaseEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DialogBase::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat() &&
        m_escArmed) {
        event->accept();
        m_escArmed = false;
        qApp->removeEventFilter(this);
        // A cancel button closes with its own result (No, Cancel ...).
        for (GlyphButton *button : findChildren<GlyphButton *>()) {
            if (button->Cancel() && button->isVisible() && button->isEnabled() && button->window() == this) {
                button->click();
                return;
            }
        }
        reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
