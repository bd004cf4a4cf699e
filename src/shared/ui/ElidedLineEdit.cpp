#include "shared/ui/ElidedLineEdit.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {
// The space a line edit keeps between its contents edge and its text.
constexpr int TextSideSpace = 2;
} // namespace

ElidedLineEdit::ElidedLineEdit(QWidget *parent) : QLineEdit(parent) { setReadOnly(true); }

QRect ElidedLineEdit::TextRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    r = r.marginsRemoved(textMargins());
    return r.adjusted(TextSideSpace, 0, -TextSideSpace, 0);
}

bool ElidedLineEdit::IsElided() const
{
    return !hasFocus() && fontMetrics().horizontalAdvance(text()) > TextRect().width();
}

QString ElidedLineEdit::ShownText() const
{
    return IsElided() ? fontMetrics().elidedText(text(), Qt::ElideRight, TextRect().width()) : text();
}

bool ElidedLineEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The whole text where it does not fit.
        auto *help = static_cast<QHelpEvent *>(event);
        if (IsElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLineEdit::event(event);
}

void ElidedLineEdit::paintEvent(QPaintEvent *event)
{
    if (!IsElided()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // The frame and background as the edit draws them, without its text.
    {
        QPainter painter(this);
        QStyleOptionFrame option;
        initStyleOption(&option);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    }
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(TextRect(), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, ShownText());
}
