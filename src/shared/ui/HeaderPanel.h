#pragma once
#include "platform/ImageRegistry.h"
#include <QFrame>
#include <QPointer>

class QLabel;
class QPainter;

// Fills Rect with a two-colour gradient from BeginColor (left or top) to
// EndColor (right or bottom); Vertical runs it from top to bottom.
bool FillGradientRect(QPainter *painter, const QRect &rect, const QColor &beginColor, bool vertical,
                      const QColor &endColor);

// A caption panel: a title in white bold type on a colour gradient, and at
// its right an image that collapses the associated page control to its
// tabs' height (hiding the tabs) and expands it again.
class HeaderPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(bool ButtonsVisible READ ButtonsVisible WRITE SetButtonsVisible)
    Q_PROPERTY(QString IgnoreTabs READ IgnoreTabs WRITE SetIgnoreTabs)
    Q_PROPERTY(int TextHeight READ TextHeight WRITE SetTextHeight)
    Q_PROPERTY(int CollapsedImageIndex READ CollapsedImageIndex WRITE SetCollapsedImageIndex)
    Q_PROPERTY(int ExpandedImageIndex READ ExpandedImageIndex WRITE SetExpandedImageIndex)
    Q_PROPERTY(bool DrawGradient READ DrawGradient WRITE SetDrawGradient)
    Q_PROPERTY(int BeginColor READ BeginColor WRITE SetBeginColor)
    Q_PROPERTY(int EndColor READ EndColor WRITE SetEndColor)
    Q_PROPERTY(bool HorzGradient READ HorzGradient WRITE SetHorzGradient)
    Q_PROPERTY(bool Collapsed READ Collapsed)

public:
    explicit HeaderPanel(QWidget *parent = nullptr);

    // Written shortened with "..." to the panel's width less 60 pixels and
    // prefixed with two spaces; read back as shown.
    QString Title() const;
    void SetTitle(const QString &title);
    bool ButtonsVisible() const { return m_buttonsVisible; }
    void SetButtonsVisible(bool value);
    // Names of pages whose tabs stay visible while collapsed.
    QString IgnoreTabs() const { return m_ignoreTabs; }
    void SetIgnoreTabs(const QString &value) { m_ignoreTabs = value; }
    // 0: the title fills the panel; otherwise it stands at the top, that high.
    int TextHeight() const { return m_textHeight; }
    void SetTextHeight(int value);
    QWidget *AssociatedPageControl() const { return m_pageControl; }
    void SetAssociatedPageControl(QWidget *control) { m_pageControl = control; }
    int CollapsedImageIndex() const { return m_collapsedImage; }
    void SetCollapsedImageIndex(int value);
    int ExpandedImageIndex() const { return m_expandedImage; }
    void SetExpandedImageIndex(int value);
    void SetImages(ImageList list);
    bool DrawGradient() const { return m_drawGradient; }
    void SetDrawGradient(bool value);
    // Colours as the program's colour values (0x00BBGGRR).
    int BeginColor() const { return m_beginColor; }
    void SetBeginColor(int value);
    int EndColor() const { return m_endColor; }
    void SetEndColor(int value);
    bool HorzGradient() const { return m_horzGradient; }
    void SetHorzGradient(bool value);

    bool Collapsed() const { return m_collapsed; }
    void Collapse();
    void Expand();

    QLabel *TitleLabel() const { return m_label; }
    QLabel *ButtonImage() const { return m_button; }

Q_SIGNALS:
    // Before the page control's height changes; a handler may change both heights.
    void OnChangeHeight(QObject *sender, bool isCollapsed, int *oldHeight, int *newHeight);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateButtonImage();
    void PlaceChildren();
    void FitTitle();
    void ShowTabs(bool show);

    QLabel *m_label = nullptr;
    QString m_title;
    bool m_titleFitted = true;
    QLabel *m_button = nullptr;
    bool m_buttonsVisible = true;
    QString m_ignoreTabs;
    int m_textHeight = 0;
    QPointer<QWidget> m_pageControl;
    int m_collapsedImage = -1;
    int m_expandedImage = -1;
    bool m_hasImages = false;
    ImageList m_images = ImageList::Grid;
    bool m_drawGradient = true;
    int m_beginColor = 0x510000;
    int m_endColor = 0xFF7979;
    bool m_horzGradient = false;
    bool m_collapsed = false;
    int m_expandedHeight = 0;
};
