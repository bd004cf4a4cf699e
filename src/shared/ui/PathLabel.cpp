/*
 * Provides two labels: one that fits a path into its width and one that opens a link. PathLabel
 * keeps the full path in text() and shortens it only while painting, so the shown text follows
 * each resize. LinkLabel reacts to a left click by opening its target through the desktop service
 * and then emits OnClick.
 */
#include "shared/ui/PathLabel.h"

#include "platform/Hourglass.h"
#include "platform/ProgramServices.h"
#include "shared/ui/ControlDesktop.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QString kDots = QStringLiteral("...");
}

PathLabel::PathLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(false);
    // Plain text keeps characters such as "<" in a path from being read as markup.
    setTextFormat(Qt::PlainText);
    setMinimumWidth(1);
    // Together with the minimum width of 1 this lets layouts make the label narrower than its
    // text; otherwise a long path would hold the window wide.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLabel::SetTruncateOnly(bool value)
{
    m_truncateOnly = value;
    update();
}

QString PathLabel::TruncateEnd(const QFontMetrics &fm, const QString &text, int width)
{
    if (fm.horizontalAdvance(text) <= width)
        return text;
    QString t = text;
    // With room for 8 characters of equal width, "document.txt" becomes "docum...".
    while (!t.isEmpty() && fm.horizontalAdvance(t + kDots) > width)
        t.chop(1);
    return t + kDots;
}

QString PathLabel::ShortenPath(const QFontMetrics &fm, const QString &path, int width)
{
    if (fm.horizontalAdvance(path) <= width)
        return path;
    // Backslash separates only when the path has no slash at all.
    const QChar sep = path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char('/')) ? QLatin1Char('\\')
                                                                                           : QLatin1Char('/');
    QStringList parts = path.split(sep);
    if (parts.size() >= 3) {
        // Keep the first part (root or drive) and drop folders after it.
        const QString head = parts.first();
        QStringList rest = parts.mid(1);
        // "/srv/data/docs/file.txt" has an empty first part, so the tries are
        // "/.../data/docs/file.txt", "/.../docs/file.txt" and "/.../file.txt". If none fits, the
        // full path is cut at its end instead.
        while (rest.size() > 1) {
            rest.removeFirst();
            const QString candidate = head + sep + kDots + sep + rest.join(sep);
            if (fm.horizontalAdvance(candidate) <= width)
                return candidate;
        }
    }
    return TruncateEnd(fm, path, width);
}

QString PathLabel::ShownText(int width) const
{
    const QFontMetrics fm(font());
    return m_truncateOnly ? TruncateEnd(fm, text(), width) : ShortenPath(fm, text(), width);
}

void PathLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (autoFillBackground())
        p.fillRect(rect(), palette().color(backgroundRole()));
    const QRect r = contentsRect();
    p.setPen(palette().color(foregroundRole()));
    p.drawText(r, int(alignment()) | Qt::TextSingleLine, ShownText(r.width()));
}

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    setTextFormat(Qt::PlainText);
}

LinkLabel::LinkLabel(const QString &caption, QWidget *parent) : LinkLabel(parent) { setText(caption); }

void LinkLabel::SetLink(const QString &link)
{
    m_link = link;
    setToolTip(link);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing the button outside the label cancels the click, as with a push button.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    {
        // The block ends the hourglass before OnClick runs, so handlers do not work under it. A
        // label without a parent opens nothing but still emits the signal.
        const Hourglass busy = ShowHourglass();
        if (!m_link.isEmpty() && parentWidget())
            Services().controlDesktop->OpenTarget(window(), m_link);
    }
    Q_EMIT OnClick();
}
