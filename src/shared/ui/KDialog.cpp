/*
 * Brings the ways of closing a dialog together in done(), which asks FormCloseQuery before it lets
 * the dialog go. A refusal leaves the window open and its modal result unchanged. The form
 * placement, made on the first UsePlacement call, hears of each granted close and of the dialog's
 * destruction.
 */
#include "shared/ui/KDialog.h"
#include "shared/ui/KPlacement.h"
#include "shared/ui/scBitBtn.h"

#include <QCloseEvent>
#include <QKeyEvent>

TKDialog::TKDialog(QWidget *parent) : QDialog(parent) {}

TKDialog::~TKDialog()
{
    // The placement is a child object, which Qt deletes only after this destructor has run, so it
    // can still be called here.
    if (m_placement)
        m_placement->FormDestroy();
}

TKFormPlacement *TKDialog::UsePlacement(const QString &keyPath, const QString &section)
{
    if (!m_placement)
        m_placement = new TKFormPlacement(this);
    m_placement->SetUseRegistry(true);
    m_placement->SetIniFileName(keyPath);
    m_placement->SetIniSection(section);
    return m_placement;
}

bool TKDialog::FormCloseQuery(int result)
{
    Q_UNUSED(result)
    return true;
}

void TKDialog::done(int result)
{
    // A FormCloseQuery that itself tries to close the dialog comes back here; the flag drops that
    // nested call.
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

void TKDialog::accept() { done(mrOK); }

void TKDialog::reject() { done(mrCancel); }

void TKDialog::showEvent(QShowEvent *event)
{
    // A dialog shown again must not carry the result of its last closing.
    m_modalResult = mrNone;
    QDialog::showEvent(event);
}

void TKDialog::closeEvent(QCloseEvent *event)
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

void TKDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc acts when it is released (below); its press must not close.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TKDialog::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
        event->accept();
        // A cancel button closes with its own result (No, Cancel ...).
        for (TsitBitBtn *button : findChildren<TsitBitBtn *>()) {
            // findChildren also reaches buttons inside child dialogs; the window() test leaves
            // those out.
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
