#pragma once
#include "platform/ImageRegistry.h"
#include <QPixmap>
#include <QPushButton>

// The program's push button: a caption with a glyph beside it, the glyph taken
// from one of the program's image lists (Images, ImageIndex) in a normal and a
// disabled frame. A standard Kind sets caption, default/cancel role, modal
// result and glyph at once; a click on a button with a modal result closes its
// dialog with that result (after the click handlers ran).
class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    enum GlyphButtonKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
    Q_ENUM(GlyphButtonKind)
    enum GlyphLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    Q_ENUM(GlyphLayout)

    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(GlyphButtonKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(GlyphLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)

    explicit GlyphButton(QWidget *parent = nullptr);
    GlyphButton(GlyphButtonKind kind, QWidget *parent);

    // The image list the glyph comes from; none at first.
    bool HasImages() const { return m_hasImages; }
    ImageList Images() const { return m_images; }
    void SetImages(ImageList list);
    void ClearImages();
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

    // bkCustom when the caption is no longer the kind's caption or the glyph
    // was set by hand.
    GlyphButtonKind Kind() const;
    void SetKind(GlyphButtonKind kind);
    GlyphLayout Layout() const { return m_layout; }
    void SetLayout(GlyphLayout layout);
    int Margin() const { return m_margin; }
    // -1 centres glyph and caption; values below -1 are refused.
    void SetMargin(int margin);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }
    // Esc of the dialog clicks a cancel button.
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }

    // The glyph: NumGlyphs frames side by side (up, disabled, down, exclusive).
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &glyph);

    // The frame shown in the button's current state (empty without a glyph).
    QPixmap CurrentGlyphFrame() const;

    // Where glyph and caption stand in Client (the layout rules of the button).
    struct Placement {
        QRect glyph;
        QRect caption;
    };
    static Placement CalcLayout(const QRect &client, const QSize &glyph, const QSize &caption,
                                GlyphLayout layout, int margin, int spacing, bool rightToLeft);

    static QString KindCaption(GlyphButtonKind kind);
    static int KindModalResult(GlyphButtonKind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void BuildGlyphFromImages();
    void OnClicked();
    void ClickAction();
    QSize GlyphFrameSize() const;

    bool m_hasImages = false;
    ImageList m_images = ImageList::Buttons;
    int m_imageIndex = -1;
    GlyphButtonKind m_kind = bkCustom;
    GlyphLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_numGlyphs = 2;
    int m_spacing = 4;
    int m_modalResult = 0;
    bool m_cancel = false;
    bool m_glyphByHand = false;
    QPixmap m_glyph;
    int m_eventDepth = 0;
    bool m_clickPending = false;
};

class QHBoxLayout;

// OK and Cancel (and Help when given) at the bottom right of a dialog, named
// "btnOK" and "btnCancel".
QHBoxLayout *OkCancelButtons(QWidget *parent, GlyphButton *&ok, GlyphButton *&cancel, GlyphButton *help = nullptr);
