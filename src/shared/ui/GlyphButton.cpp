/*
 * A push button that draws its own glyph and caption on the style's bevel and can end its dialog,
 * close its window or open help when clicked. A kind sets caption, picture and modal result
 * together; the picture becomes a strip of equal frames side by side, from which painting cuts the
 * one for the button's state. CalcLayout() then places glyph and caption. A click is only noted
 * while an event is being handled, and its action runs once the outermost event() is done.
 */
#include "shared/ui/GlyphButton.h"

#include "platform/Prompter.h"
#include "platform/ProgramServices.h"
#include "shared/ui/ControlDesktop.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
// Measuring and drawing share these flags, so that both treat the mnemonic "&" alike and the
// caption fits its rectangle.
const int kTextFlags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
}

GlyphButton::GlyphButton(QWidget *parent) : QPushButton(parent)
{
    // In a dialog Qt makes push buttons auto-default, so that Enter presses the focused one; here
    // the default button is chosen by SetKind().
    setAutoDefault(false);
    // Connected first, this slot runs before the handlers users connect later, which is why
    // OnClicked() puts the action off.
    connect(this, &QPushButton::clicked, this, &GlyphButton::OnClicked);
}

GlyphButton::GlyphButton(GlyphButtonKind kind, QWidget *parent) : GlyphButton(parent)
{
    // The list is chosen before the kind, so the rebuild at the end of SetKind() already finds it.
    SetImages(ImageList::Buttons);
    SetKind(kind);
}

// Kind() compares the button's text with these captions, so a button given another text, a
// translation for instance, counts as bkCustom from then on.
QString GlyphButton::KindCaption(GlyphButtonKind kind)
{
    switch (kind) {
    case bkOK: return QStringLiteral("OK");
    case bkCancel: return QStringLiteral("Cancel");
    case bkHelp: return QStringLiteral("Help");
    case bkYes: return QStringLiteral("Yes");
    case bkNo: return QStringLiteral("No");
    case bkClose: return QStringLiteral("Close");
    case bkAbort: return QStringLiteral("Abort");
    case bkRetry: return QStringLiteral("Retry");
    case bkIgnore: return QStringLiteral("Ignore");
    case bkAll: return QStringLiteral("All");
    case bkCustom: break;
    }
    return QString();
}

// A Close button normally closes its window in ClickAction() before this result is looked at; mrOK
// matters once a changed caption has made it bkCustom.
int GlyphButton::KindModalResult(GlyphButtonKind kind)
{
    switch (kind) {
    case bkOK: return mrOK;
    case bkCancel: return mrCancel;
    case bkYes: return mrYes;
    case bkNo: return mrNo;
    case bkClose: return mrOK;
    case bkAbort: return mrAbort;
    case bkRetry: return mrRetry;
    case bkIgnore: return mrIgnore;
    case bkAll: return mrAll;
    case bkHelp:
    case bkCustom: break;
    }
    return mrNone;
}

void GlyphButton::SetImages(ImageList list)
{
    // m_images alone cannot tell whether a list was ever chosen, so the first call must get past
    // this test even for an equal value.
    if (m_hasImages && m_images == list)
        return;
    m_hasImages = true;
    m_images = list;
    BuildGlyphFromImages();
}

void GlyphButton::ClearImages()
{
    if (!m_hasImages)
        return;
    m_hasImages = false;
    BuildGlyphFromImages();
}

void GlyphButton::SetImageIndex(int index)
{
    if (m_imageIndex == index)
        return;
    m_imageIndex = index;
    BuildGlyphFromImages();
}

// Replaces whatever glyph was there, also one set by hand. With no list, or an index without an
// image, the glyph stays null and only the caption is drawn.
void GlyphButton::BuildGlyphFromImages()
{
    // Normal frame left, disabled frame right, on a transparent background.
    m_glyph = QPixmap();
    m_glyphByHand = false;
    if (m_hasImages && m_imageIndex >= 0 && m_imageIndex < ImageRegistry::Count(m_images) &&
        ImageRegistry::HasImage(m_images, m_imageIndex)) {
        const QIcon icon = ImageRegistry::Icon(m_images, m_imageIndex);
        const QSize size = ImageRegistry::IconSize(m_images);
        const qreal dpr = devicePixelRatioF();
        // The pixmap is sized in device pixels but painted in logical ones: a 16 by 16 icon at a
        // ratio of 2 needs 64 by 32 pixels, and its disabled frame is painted at x = 16.
        QPixmap strip(QSize(size.width() * 2, size.height()) * dpr);
        strip.setDevicePixelRatio(dpr);
        strip.fill(Qt::transparent);
        QPainter p(&strip);
        icon.paint(&p, QRect(QPoint(0, 0), size), Qt::AlignCenter, QIcon::Normal);
        icon.paint(&p, QRect(QPoint(size.width(), 0), size), Qt::AlignCenter, QIcon::Disabled);
        p.end();
        m_glyph = strip;
    }
    updateGeometry();
    update();
}

void GlyphButton::SetGlyph(const QPixmap &glyph)
{
    // The strip must hold as many frames as m_numGlyphs says. Marking it as set by hand makes
    // Kind() report bkCustom.
    m_glyph = glyph;
    m_glyphByHand = true;
    updateGeometry();
    update();
}

// Turns the kind into bkCustom when the caption or glyph no longer matches, and the change stays
// even if the old text comes back. The modal result is kept: an OK button renamed "Save" still
// ends its dialog with mrOK.
GlyphButton::GlyphButtonKind GlyphButton::Kind() const
{
    if (m_kind != bkCustom && (text() != KindCaption(m_kind) || m_glyphByHand))
        const_cast<GlyphButton *>(this)->m_kind = bkCustom;
    return m_kind;
}

void GlyphButton::SetKind(GlyphButtonKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // A custom button keeps its present caption, glyph and modal result.
    if (kind == bkCustom) {
        update();
        return;
    }
    setDefault(kind == bkOK || kind == bkYes);
    m_cancel = kind == bkCancel || kind == bkNo;
    setText(KindCaption(kind));
    m_modalResult = KindModalResult(kind);
    // Matches the normal and disabled frames that BuildGlyphFromImages() paints.
    m_numGlyphs = 2;
    // Ties the order of the images to the order of the enum: the kind with value 3 shows image 2.
    m_imageIndex = int(kind) - 1;
    BuildGlyphFromImages();
}

void GlyphButton::SetLayout(GlyphLayout layout)
{
    m_layout = layout;
    update();
}

void GlyphButton::SetMargin(int margin)
{
    // -1 asks CalcLayout() to work the margin out; lower values are ignored.
    if (margin < -1)
        return;
    m_margin = margin;
    update();
}

void GlyphButton::SetNumGlyphs(int count)
{
    // At least 1, because GlyphFrameSize() divides by it; at most 4, one for each state
    // CurrentGlyphFrame() knows.
    m_numGlyphs = qBound(1, count, 4);
    updateGeometry();
    update();
}

void GlyphButton::SetSpacing(int spacing)
{
    m_spacing = spacing;
    update();
}

QSize GlyphButton::GlyphFrameSize() const
{
    if (m_glyph.isNull())
        return QSize();
    const QSize s = m_glyph.deviceIndependentSize().toSize();
    return QSize(s.width() / m_numGlyphs, s.height());
}

// Frames are in the order normal, disabled, pressed, checked. Disabled wins over pressed, and
// pressed over checked.
QPixmap GlyphButton::CurrentGlyphFrame() const
{
    if (m_glyph.isNull())
        return QPixmap();
    int frame = 0;
    if (!isEnabled())
        frame = 1;
    else if (isDown())
        frame = m_numGlyphs >= 3 ? 2 : 0;
    else if (isChecked())
        frame = 3;
    const qreal dpr = m_glyph.devicePixelRatio();
    const QSize size = GlyphFrameSize();
    if (frame >= m_numGlyphs) {
        if (frame == 1) {
            // One frame only: the disabled look is made from it.
            const QPixmap normal = m_glyph.copy(QRect(QPoint(0, 0), size * dpr));
            return QIcon(normal).pixmap(size, dpr, QIcon::Disabled);
        }
        // A state without a frame of its own shows the normal one, such as a checked button with
        // two frames (3 >= 2).
        frame = 0;
    }
    // copy() counts device pixels: frame 1 of a 16 by 16 glyph at a ratio of 2 starts at x = 32
    // and is 32 by 32.
    QPixmap part = m_glyph.copy(QRect(QPoint(frame * size.width(), 0) * dpr, size * dpr));
    part.setDevicePixelRatio(dpr);
    return part;
}

// Margin is the distance from the client edge to the glyph, spacing the gap between glyph and
// caption. Take a width of 100, a glyph of 16 and a text of 30. Margin -1 with spacing 4 centres
// the pair: (100 - 50) / 2 = 25. With both -1 the free room is split in three: (100 - 46) / 3 =
// 18. Margin 10 with spacing -1 gives a gap of (100 - 26 - 30) / 2 = 22, the same as is left after
// the text.
GlyphButton::Placement GlyphButton::CalcLayout(const QRect &client, const QSize &glyph, const QSize &caption,
                                             GlyphLayout layout, int margin, int spacing, bool rightToLeft)
{
    const QSize g = glyph.isValid() ? glyph : QSize(0, 0);
    const QSize t = caption.isValid() ? caption : QSize(0, 0);
    // With only one part there is no gap, and a negative spacing must not divide the room in
    // three: the part is then centred when the margin is -1.
    if (g.isEmpty() || t.isEmpty())
        spacing = 0;
    if (rightToLeft) {
        if (layout == blGlyphLeft)
            layout = blGlyphRight;
        else if (layout == blGlyphRight)
            layout = blGlyphLeft;
    }
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    const int available = horizontal ? client.width() : client.height();
    const int glyphAxis = horizontal ? g.width() : g.height();
    const int textAxis = horizontal ? t.width() : t.height();
    if (margin == -1) {
        if (spacing < 0) {
            margin = (available - (glyphAxis + textAxis)) / 3;
            spacing = margin;
        } else {
            margin = (available - (glyphAxis + spacing + textAxis)) / 2;
        }
    } else if (spacing < 0) {
        spacing = (available - (margin + glyphAxis) - textAxis) / 2;
    }

    Placement out;
    // Across the axis both are centred.
    const int glyphCross = horizontal ? (client.height() - g.height()) / 2 : (client.width() - g.width()) / 2;
    const int textCross = horizontal ? (client.height() - t.height()) / 2 : (client.width() - t.width()) / 2;
    switch (layout) {
    case blGlyphLeft:
        out.glyph = QRect(client.left() + margin, client.top() + glyphCross, g.width(), g.height());
        out.caption = QRect(client.left() + margin + g.width() + spacing, client.top() + textCross, t.width(),
                            t.height());
        break;
    case blGlyphRight:
        // QRect::right() is the last pixel inside, hence the + 1. With width 100, margin 25 and a
        // glyph of 16, the glyph starts at 59; spacing 4 puts a text of 30 at 25.
        out.glyph = QRect(client.right() + 1 - margin - g.width(), client.top() + glyphCross, g.width(), g.height());
        out.caption = QRect(out.glyph.left() - spacing - t.width(), client.top() + textCross, t.width(), t.height());
        break;
    case blGlyphTop:
        out.glyph = QRect(client.left() + glyphCross, client.top() + margin, g.width(), g.height());
        out.caption = QRect(client.left() + textCross, client.top() + margin + g.height() + spacing, t.width(),
                            t.height());
        break;
    case blGlyphBottom:
        out.glyph = QRect(client.left() + glyphCross, client.bottom() + 1 - margin - g.height(), g.width(),
                          g.height());
        out.caption = QRect(client.left() + textCross, out.glyph.top() - spacing - t.height(), t.width(), t.height());
        break;
    }
    return out;
}

// A spacing worked out at paint time (negative) counts as 0 here. Glyph 16 by 16, spacing 4 and
// text 30 by 14, side by side, give 70 by 26, and the least width raises that to 75 by 26.
QSize GlyphButton::sizeHint() const
{
    const QSize g = GlyphFrameSize();
    const QSize t = fontMetrics().size(kTextFlags, text());
    const int gap = (g.isEmpty() || text().isEmpty()) ? 0 : qMax(m_spacing, 0);
    int w, h;
    if (m_layout == blGlyphLeft || m_layout == blGlyphRight) {
        w = g.width() + gap + t.width() + 20;
        h = qMax(g.height(), t.height()) + 10;
    } else {
        w = qMax(g.width(), t.width()) + 20;
        h = g.height() + gap + t.height() + 10;
    }
    return QSize(qMax(w, 75), qMax(h, 25));
}

QSize GlyphButton::minimumSizeHint() const { return sizeHint(); }

void GlyphButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // Text and icon are taken out so that the style draws the bevel alone; the caption was copied
    // before for the drawing below.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);

    QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    if (isDown())
        content.translate(1, 1);
    const QPixmap frame = CurrentGlyphFrame();
    // The layout works in logical pixels, while the frame's own size() would be in device pixels.
    const QSize glyphSize = frame.isNull() ? QSize() : GlyphFrameSize();
    const QSize textSize = caption.isEmpty() ? QSize() : fontMetrics().size(kTextFlags, caption);
    const Placement place =
        CalcLayout(content, glyphSize, textSize, m_layout, m_margin, m_spacing, layoutDirection() == Qt::RightToLeft);
    if (!frame.isNull())
        p.drawPixmap(place.glyph.topLeft(), frame);
    if (!caption.isEmpty()) {
        if (isEnabled()) {
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(place.caption, kTextFlags, caption);
        } else {
            // Embossed: highlight one pixel down and right, shadow in place.
            p.setPen(palette().color(QPalette::Light));
            p.drawText(place.caption.translated(1, 1), kTextFlags, caption);
            p.setPen(palette().color(QPalette::Dark));
            p.drawText(place.caption, kTextFlags, caption);
        }
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool GlyphButton::event(QEvent *e)
{
    // A click's closing action waits until every click handler has run.
    ++m_eventDepth;
    const bool result = QPushButton::event(e);
    --m_eventDepth;
    // A handler may run its own event loop and bring further events to this button, so only the
    // outermost call acts. The flag is cleared first because ClickAction() can cause new events
    // here, which would otherwise repeat the action.
    if (m_eventDepth == 0 && m_clickPending) {
        m_clickPending = false;
        ClickAction();
    }
    return result;
}

void GlyphButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is a second press.
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons(), event->modifiers());
    mousePressEvent(&press);
}

void GlyphButton::OnClicked()
{
    // A click() from code arrives with no event in progress; no event() call would then pick up
    // the flag, so the action runs at once.
    if (m_eventDepth > 0)
        m_clickPending = true;
    else
        ClickAction();
}

void GlyphButton::ClickAction()
{
    switch (Kind()) {
    case bkHelp:
        // The nearest widget with a help context other than 0 decides, starting with the button
        // itself; an unset property reads as 0.
        for (QWidget *w = this; w; w = w->parentWidget()) {
            const int context = w->property("HelpContext").toInt();
            if (context != 0) {
                Services().controlDesktop->ShowHelpContext(context);
                return;
            }
        }
        break;
    case bkClose:
        // close() lets the form refuse, and the return keeps a dialog from also getting done(). A
        // button without a parent is its own window and is not closed.
        if (QWidget *form = window(); form && form != this) {
            form->close();
            return;
        }
        break;
    default:
        break;
    }
    if (m_modalResult != mrNone)
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(m_modalResult);
}

// Creates the OK and Cancel buttons and hands them back through the references; help may be null.
// The layout is returned without a parent, so the caller has to install it. The leading stretch
// pushes the buttons to the end of the row.
QHBoxLayout *OkCancelButtons(QWidget *parent, GlyphButton *&ok, GlyphButton *&cancel, GlyphButton *help)
{
    auto *h = new QHBoxLayout;
    h->addStretch();
    ok = new GlyphButton(GlyphButton::bkOK, parent);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel = new GlyphButton(GlyphButton::bkCancel, parent);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    h->addWidget(ok);
    h->addWidget(cancel);
    if (help)
        h->addWidget(help);
    return h;
}
