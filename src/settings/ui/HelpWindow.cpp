#include "settings/ui/HelpWindow.h"
#include "settings/MainServices.h"
#include "settings/ui/HelpPage.h"
#include "platform/Hourglass.h"
#include <QApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AppTitle + QStringLiteral(" Help"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fraHelp = new HelpPage(this);
    layout->addWidget(fraHelp);
    resize(780, 600);
    // Esc closes the help, wherever the focus is inside it (the page too).
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

HelpWindowViewer::~HelpWindowViewer() { delete m_window; }

namespace {
// The window the user works in: a modal dialog when one is open (only its
// own windows take input then), else the active window.
QWidget *OwnerWindow(const QWidget *help)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    // A link followed in the help window keeps the window's owner.
    for (const QWidget *w = owner; help && w; w = w->parentWidget())
        if (w == help)
            return help->parentWidget();
    return owner;
}

// Over the owner, kept on its screen.
void PlaceOver(QWidget *window, const QWidget *owner)
{
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect frame(QPoint(), window->size());
    frame.moveCenter(owner ? owner->frameGeometry().center() : area.center());
    if (area.isValid()) {
        frame.moveRight(qMin(frame.right(), area.right()));
        frame.moveBottom(qMin(frame.bottom(), area.bottom()));
        frame.moveLeft(qMax(frame.left(), area.left()));
        frame.moveTop(qMax(frame.top(), area.top()));
    }
    window->move(frame.topLeft());
}
} // namespace

void HelpWindowViewer::ShowHelpPage(const QUrl &page)
{
    QWidget *owner = OwnerWindow(m_window);
    const bool created = !m_window;
    if (created) {
        m_window = new HelpWindow(owner);
        PlaceOver(m_window, owner);
    } else if (m_window->parentWidget() != owner) {
        // Handed to the window that asked now, so that a modal dialog does
        // not shut it out.
        const QRect geometry = m_window->geometry();
        m_window->setParent(owner, m_window->windowFlags());
        m_window->setGeometry(geometry);
    }
    m_window->fraHelp->NavigateTo(page);
    if (created) {
        // A new window shows once its page has loaded (or failed to): never
        // as an empty frame while the engine prepares the page. The busy
        // cursor shows meanwhile.
        HelpWindow *window = m_window;
        m_waitingForPage = true;
        QObject::connect(
            window->fraHelp, &HelpPage::PageLoaded, window,
            [this, window, busy = ShowHourglass()] {
                m_waitingForPage = false;
                BringForward(window);
            },
            Qt::SingleShotConnection);
        return;
    }
    // One that waits for its first page shows with the page asked for now.
    if (!m_waitingForPage)
        BringForward(m_window);
}

void HelpWindowViewer::BringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
