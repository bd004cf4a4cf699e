#pragma once
// Dock panels with an auto-hide strip. A panel that auto-hides leaves its
// dock area and is shown as a button on a strip along that side of the
// window; clicking (or pointing at) the button slides the panel out over the
// window, and it slides back when the focus leaves it. A panel can also
// slide out only to be read, the focus staying where it is: it slides back
// once the user types or clicks outside it, or the mouse leaves it. A sliding
// panel never covers the widget the host keeps clear (the toolbar with the
// window's commands): it slides out below it. Closing a panel with its hide
// button only reports the wish: the host decides what happens.
#include <QAbstractButton>
#include <QDockWidget>
#include <QFrame>
#include <QHash>
#include <QPointer>

class QLabel;
class QMainWindow;
class QVariantAnimation;
class QToolBar;
class QTimer;
class QToolButton;
class QVBoxLayout;

class DockPanel : public QDockWidget {
    Q_OBJECT
public:
    DockPanel(const QString &caption, int imageIndex, QWidget *parent = nullptr);
    int ImageIndex() const { return m_imageIndex; }
    // The panel's hide button closes nothing: it only emits HideButtonClicked.
Q_SIGNALS:
    void HideButtonClicked(DockPanel *panel);
    // A right click in the caption area (above the client area).
    void CaptionMenuRequested(DockPanel *panel, const QPoint &globalPos);

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int m_imageIndex;
};

// A button of an auto-hide strip; text runs top to bottom on the side strips.
class AutoHideButton : public QAbstractButton {
    Q_OBJECT
public:
    AutoHideButton(DockPanel *panel, bool vertical, QWidget *parent);
    DockPanel *Panel() const { return m_panel; }
    QSize sizeHint() const override;
    // Shows the panel's caption as its text and hint.
    void ShowCaption(const QString &caption);
Q_SIGNALS:
    void Hovered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    DockPanel *m_panel;
    bool m_vertical;
    // The mouse came in and has not moved on the button yet, and where it came in.
    bool m_hoverPending = false;
    QPoint m_enteredAt;
};

// The frame in which an auto-hidden panel slides out.
class AutoHidePopup : public QFrame {
    Q_OBJECT
public:
    explicit AutoHidePopup(QWidget *parent);
    QLabel *lblCaption = nullptr;
    QToolButton *btnPin = nullptr;
    QToolButton *btnHide = nullptr;
    QVBoxLayout *Body = nullptr;
};

class AutoHideDockManager : public QObject {
    Q_OBJECT
public:
    explicit AutoHideDockManager(QMainWindow *host);
    ~AutoHideDockManager() override;

    // Switches auto-hide of a docked panel on or off. On: the panel leaves its
    // area (remembered) for a button on that side's strip. Off: it is docked
    // back on that side and shown.
    void SetAutoHide(DockPanel *panel, bool autoHide);
    bool AutoHide(DockPanel *panel) const;
    // The side the panel docks on while auto-hidden (or last docked on).
    Qt::DockWidgetArea AutoHideSide(DockPanel *panel) const;
    // The width (side strips) or height the panel slides out with.
    void SetSlideSize(DockPanel *panel, int size);
    int SlideSize(DockPanel *panel) const;

    // Slides an auto-hidden panel out (another one slides in first) and back.
    void SlideOut(DockPanel *panel, bool focus = true);
    // Slides an auto-hidden panel out (or keeps it out) to be read while the
    // keyboard focus stays where it is: the focus moving elsewhere leaves it
    // out; a key typed or a click outside it (not on its tab) slides it back,
    // as does the mouse leaving it (as it does a panel out under the mouse)
    // and the focus leaving it once the user worked in it.
    void ShowForReading(DockPanel *panel);
    bool ShownForReading() const { return m_slidOut && m_forReading; }
    void SlideIn();
    DockPanel *SlidOutPanel() const { return m_slidOut; }
    AutoHidePopup *Popup() const { return m_popup; }
    AutoHideButton *ButtonOf(DockPanel *panel) const;
    // Each strip shows only while it holds a button.
    void UpdateStrips();

    // A widget of the host that sliding panels leave uncovered: they slide
    // out below its bottom edge (nullptr: the whole height).
    void SetKeepClear(QWidget *widget);

    // Pixels per animation step (the larger, the faster); 0 shows at once.
    void SetMovingSize(int pixelsPerStep) { m_movingSize = pixelsPerStep; }
    int MovingSize() const { return m_movingSize; }

Q_SIGNALS:
    // The popup's hide button was clicked for this panel.
    void HideButtonClicked(DockPanel *panel);
    void AutoHideChanged(DockPanel *panel, bool autoHide);
    // An auto-hidden panel slid out (it became visible).
    void PanelSlidOut(DockPanel *panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct State {
        bool autoHide = false;
        Qt::DockWidgetArea side = Qt::LeftDockWidgetArea;
        int slideSize = 0;
        AutoHideButton *button = nullptr;
    };
    QToolBar *StripFor(Qt::DockWidgetArea side);
    QRect SlideRect(DockPanel *panel, bool open, double part = 1.0) const;
    void FocusChanged(QWidget *old, QWidget *now);
    void FocusContent();
    void SetForReading(bool on);
    // A click or key outside the panel shown for reading, in the host's window.
    bool TurnsAway(QObject *watched, QEvent *event) const;

    QMainWindow *m_host;
    QHash<DockPanel *, State> m_states;
    QHash<int, QToolBar *> m_strips;
    AutoHidePopup *m_popup;
    QPointer<DockPanel> m_slidOut;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_keepClear;
    QVariantAnimation *m_animation;
    int m_movingSize = 500;
    bool m_sliding = false;
    bool m_byHover = false;   // slid out under the mouse, not for work
    bool m_forReading = false;   // slid out to be read, the focus elsewhere
    QTimer *m_hoverTimer = nullptr;
};
