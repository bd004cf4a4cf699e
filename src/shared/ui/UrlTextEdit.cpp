/*
 * Underlines the addresses in a plain text edit and makes them clickable. FindUrls does the
 * scanning for both sides: MarkUrls calls it when the text changes, and UrlAt calls it again on
 * left presses and mouse moves, so no stored ranges can go stale.
 */
#include "shared/ui/UrlTextEdit.h"

#include "platform/ProgramServices.h"
#include "shared/ui/ControlDesktop.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>

UrlTextEdit::UrlTextEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, move events come only while a button is down, and the pointer would not
    // change over an address.
    viewport()->setMouseTracking(true);
    connect(this, &QTextEdit::textChanged, this, &UrlTextEdit::MarkUrls);
}

void UrlTextEdit::SetUrlDetect(bool value)
{
    if (m_urlDetect == value)
        return;
    m_urlDetect = value;
    MarkUrls();
}

QList<QPair<int, int>> UrlTextEdit::FindUrls(const QString &text)
{
    // Scheme addresses, "www." host names and mail addresses after "mailto:".
    static const QRegularExpression re(
        QStringLiteral("(?:(?:https?|ftp|file|news|gopher|telnet)://|mailto:|www\\.)[^\\s<>\"]+"),
        QRegularExpression::CaseInsensitiveOption);
    QList<QPair<int, int>> ranges;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Closing marks are dropped one by one, so a match ending in ")." loses both.
        int length = int(m.capturedLength());
        // Closing punctuation is the sentence's, not the address's.
        while (length > 0 && QStringLiteral(".,;:!?)]}'").contains(text.at(m.capturedStart() + length - 1)))
            --length;
        if (length > 0)
            ranges.append(qMakePair(int(m.capturedStart()), length));
    }
    return ranges;
}

QString UrlTextEdit::UrlAt(int position) const
{
    if (!m_urlDetect)
        return QString();
    const QString text = toPlainText();
    // The end is exclusive: a range starting at 4 with length 10 covers positions 4 to 13.
    for (const auto &r : FindUrls(text))
        if (position >= r.first && position < r.first + r.second)
            return text.mid(r.first, r.second);
    return QString();
}

void UrlTextEdit::MarkUrls()
{
    QList<QTextEdit::ExtraSelection> marks;
    if (m_urlDetect) {
        QTextCharFormat link;
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        for (const auto &r : FindUrls(toPlainText())) {
            QTextEdit::ExtraSelection sel;
            sel.cursor = QTextCursor(document());
            sel.cursor.setPosition(r.first);
            sel.cursor.setPosition(r.first + r.second, QTextCursor::KeepAnchor);
            sel.format = link;
            marks.append(sel);
        }
    }
    // Extra selections are drawn over the document without changing it, so this does not emit
    // textChanged again or enter the undo history. An empty list clears the earlier marks.
    setExtraSelections(marks);
}

void UrlTextEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int pos = cursorForPosition(event->position().toPoint()).position();
        // The character under the pointer, not the gap after it.
        const QRect caret = cursorRect(cursorForPosition(event->position().toPoint()));
        // The cursor goes to the nearest gap: a press on the right half of character 5 gives 6,
        // whose caret lies right of the pointer, so 5 is used.
        const int at = event->position().x() < caret.x() && pos > 0 ? pos - 1 : pos;
        const QString url = UrlAt(at);
        if (!url.isEmpty()) {
            // A connected receiver takes the click in place of the desktop. With none, only a
            // read-only edit opens the address; in an editable one the press just places the
            // cursor.
            if (isSignalConnected(QMetaMethod::fromSignal(&UrlTextEdit::OnUrlClick)))
                Q_EMIT OnUrlClick(this, url);
            else if (isReadOnly())
                Services().controlDesktop->OpenTarget(this, url);
        }
    }
    QTextEdit::mousePressEvent(event);
}

void UrlTextEdit::mouseMoveEvent(QMouseEvent *event)
{
    const int pos = cursorForPosition(event->position().toPoint()).position();
    viewport()->setCursor(UrlAt(pos).isEmpty() ? (isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor)
                                               : Qt::PointingHandCursor);
    QTextEdit::mouseMoveEvent(event);
}
