/*
 * Keeps an integer as the text of a line edit, with no separate number stored: Value parses the
 * text on each call, and SetValue limits a number and writes it back. The arrow keys and the two
 * child buttons all end in UpClick or DownClick, which step through that pair. Typing is filtered
 * by character, not by value, so a number out of range can stand in the text until focusOutEvent
 * limits it.
 */
#include "shared/ui/SpinEdit.h"

#include "platform/FormatSettings.h"
#include "platform/Text.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace {
const int kButtonWidth = 16;

QToolButton *MakeArrow(QWidget *parent, Qt::ArrowType arrow, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setArrowType(arrow);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    b->setAutoRepeat(true);
    b->setIconSize(QSize(6, 6));
    return b;
}
}

SpinEdit::SpinEdit(QWidget *parent) : QLineEdit(parent)
{
    m_up = MakeArrow(this, Qt::UpArrow, "UpButton");
    m_down = MakeArrow(this, Qt::DownArrow, "DownButton");
    connect(m_up, &QToolButton::clicked, this, [this] { ButtonClick(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { ButtonClick(false); });
    // The buttons are child widgets lying over the right end of the edit; the margin keeps the
    // text from running under them.
    setTextMargins(0, 0, kButtonWidth + 2, 0);
    setText(QStringLiteral("0"));
    PlaceButtons();
}

int SpinEdit::CheckValue(int value) const
{
    // With limits 1..10, 15 becomes 10 and 0 becomes 1. With both limits at their initial 0 the
    // value passes unchanged.
    if (m_minValue == m_maxValue)
        return value;
    if (value < m_minValue)
        return m_minValue;
    if (value > m_maxValue)
        return m_maxValue;
    return value;
}

int SpinEdit::Value() const
{
    int value = 0;
    return TryStrToInt(text(), value) ? value : m_minValue;
}

void SpinEdit::SetValue(int value) { setText(IntToStr(CheckValue(value))); }

void SpinEdit::UpClick()
{
    // SetValue limits the sum, so a step near the end stops at the limit: with 1..10 and an
    // increment of 4, 9 becomes 10.
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() + m_increment);
}

void SpinEdit::DownClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() - m_increment);
}

void SpinEdit::ButtonClick(bool up)
{
    // The buttons refuse focus themselves, so a click on one has to bring it to the edit here;
    // leaving the edit then runs focusOutEvent.
    if (focusPolicy() != Qt::NoFocus && !hasFocus() && isEnabled())
        setFocus(Qt::MouseFocusReason);
    if (up)
        UpClick();
    else
        DownClick();
}

bool SpinEdit::IsValidChar(QChar c) const
{
    if (c.unicode() < 32)
        return c != QLatin1Char('\r') && c != QLatin1Char('\n') && (m_editorEnabled || c != QLatin1Char('\b'));
    if (!m_editorEnabled)
        return false;
    return c == QLatin1Char('+') || c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == GlobalFormatSettings().DecimalSeparator;
}

void SpinEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up) {
        UpClick();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        DownClick();
        return;
    }
    if (event == QKeySequence::Cut || event == QKeySequence::Paste) {
        if (!m_editorEnabled || isReadOnly())
            return;
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (!m_editorEnabled) {
            QApplication::beep();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Return, Enter and Escape are no typed characters: the line edit passes
    // them on, so that they press the dialog's default or cancel button.
    const QString typed = event->text();
    // Ctrl and Alt combinations skip the filter, so that shortcuts reach the line edit. One
    // refused character drops the whole event.
    if (!typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter && event->key() != Qt::Key_Escape) {
        for (const QChar c : typed) {
            if (!IsValidChar(c)) {
                QApplication::beep();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void SpinEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A left press that brings the focus keeps the cursor where it was clicked; otherwise all is
    // selected, so that typing replaces the value.
    if (m_autoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void SpinEdit::focusOutEvent(QFocusEvent *event)
{
    // Writes only when limiting changes the value, so a number within the limits stays exactly as
    // typed. With 1..10, a typed 50 becomes 10.
    const int limited = CheckValue(Value());
    if (limited != Value())
        SetValue(limited);
    QLineEdit::focusOutEvent(event);
}

void SpinEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    PlaceButtons();
}

void SpinEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_up->setEnabled(isEnabled());
        m_down->setEnabled(isEnabled());
    }
    QLineEdit::changeEvent(event);
}

void SpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // Qt's standard menu names its actions; these three would change the text past the checks in
    // keyPressEvent.
    if (!m_editorEnabled) {
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String("edit-cut") || a->objectName() == QLatin1String("edit-paste") ||
                a->objectName() == QLatin1String("edit-delete"))
                a->setEnabled(false);
    }
    // popup returns at once, so the menu must delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void SpinEdit::PlaceButtons()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int h = height() - 2 * frame;
    const int x = width() - frame - kButtonWidth;
    m_up->setGeometry(x, frame, kButtonWidth, h / 2);
    // The lower button takes the odd pixel: a height of 21 splits into 10 and 11, leaving no gap.
    m_down->setGeometry(x, frame + h / 2, kButtonWidth, h - h / 2);
}
