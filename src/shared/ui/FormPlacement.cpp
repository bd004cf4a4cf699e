/*
 * Turns a form's rectangle, show state and, as an option, its focused control into text values in
 * one section of a store, and reads them back when the form is shown. The event filter starts the
 * restore; the form's close and destruction start the save. Each opens the store, does its work
 * through a virtual method and a signal, and closes the store again, so the reads and writes in
 * between share one open store. While it is open, a null m_ini means the registry. The flags
 * m_restored and m_saved decide whether a save may run or is still needed.
 */
#include "shared/ui/FormPlacement.h"

#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/Text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// These names are the stored format: if one is changed, values written under the old name are no
// longer found.
const QString kFormVersion = QStringLiteral("FormVersion");
const QString kFlags = QStringLiteral("Flags");
const QString kShowCmd = QStringLiteral("ShowCmd");
const QString kPixelsPerInch = QStringLiteral("PixelsPerInch");
const QString kMinMaxPos = QStringLiteral("MinMaxPos");
const QString kNormPos = QStringLiteral("NormPos");
const QString kVisible = QStringLiteral("Visible");
const QString kActiveControl = QStringLiteral("ActiveControl");

// Show commands as stored.
enum { swShowNormal = 1, swShowMinimized = 2, swShowMaximized = 3 };

// prCurrentConfig and prDynData reach the default branch. On false, out is left unset, so
// StoreRead returns its default and StoreWrite drops the value.
bool MapRoot(int root, RegRoot &out)
{
    switch (root) {
    case prCurrentUser: out = RegRoot::HKEY_CURRENT_USER; return true;
    case prLocalMachine: out = RegRoot::HKEY_LOCAL_MACHINE; return true;
    case prClassesRoot: out = RegRoot::HKEY_CLASSES_ROOT; return true;
    case prUsers: out = RegRoot::HKEY_USERS; return true;
    default: return false;   // roots that do not exist here store nothing
    }
}

// Gives both the number saved and the one compared with it on restore, so the two must keep coming
// from here. Without a screen for the form the primary one counts, and without any screen 96.
int ScreenPixelsPerInch(const QWidget *form)
{
    const QScreen *screen = form ? form->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

// "a,b,c,d" as four integers; false unless all four read.
bool ReadFour(const QString &text, int v[4])
{
    // Empty text splits into one empty part and fails the count. The array is filled from the
    // left, so after a false return it may be partly overwritten and must not be used.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!TryStrToInt(Trim(parts[i]), v[i]))
            return false;
    return true;
}

// The text of an integer holds no percent sign, so a number put in by one arg() cannot be taken
// for a placeholder by the next.
QString Four(int a, int b, int c, int d) { return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d); }

} // namespace

// Compares with a default object, whose fields are all 0. A field added to the struct must also go
// into operator==, or this test and SetMinMaxInfo() would overlook it.
bool WindowSizeLimits::IsEmpty() const { return *this == WindowSizeLimits(); }

bool WindowSizeLimits::operator==(const WindowSizeLimits &o) const
{
    return MaxPosLeft == o.MaxPosLeft && MaxPosTop == o.MaxPosTop && MaxSizeHeight == o.MaxSizeHeight &&
           MaxSizeWidth == o.MaxSizeWidth && MaxTrackHeight == o.MaxTrackHeight && MaxTrackWidth == o.MaxTrackWidth &&
           MinTrackHeight == o.MinTrackHeight && MinTrackWidth == o.MinTrackWidth;
}

FormPlacement::FormPlacement(QWidget *form) : QObject(form), m_form(form)
{
    setObjectName(QStringLiteral("FormPlacement"));
    // The filter is what brings the form's show and native window events to eventFilter(). A null
    // form is accepted; the methods that use m_form test it first.
    if (form)
        form->installEventFilter(this);
}

FormPlacement::~FormPlacement() { CloseStore(); }

void FormPlacement::SetPreventResize(bool value)
{
    if (m_preventResize == value)
        return;
    m_preventResize = value;
    ApplySizeLimits();
}

void FormPlacement::SetMinMaxInfo(const WindowSizeLimits &info)
{
    if (m_minMax == info)
        return;
    m_minMax = info;
    ApplySizeLimits();
}

// Rebuilds the limits from the form's own ones, recorded at the first call, so that an earlier
// setting leaves no trace. With an own minimum width of 100, a MinTrackWidth of 300 gives 300, and
// setting it back to 0 gives 100 again. Limits the form sets for itself after the first call are
// overwritten by the next one.
void FormPlacement::ApplySizeLimits()
{
    if (!m_form)
        return;
    if (!m_limitsTaken) {
        m_origMin = m_form->minimumSize();
        m_origMax = m_form->maximumSize();
        m_limitsTaken = true;
    }
    m_form->setMinimumSize(m_origMin);
    m_form->setMaximumSize(m_origMax);
    if (m_preventResize) {
        // Neither the borders nor the maximise button resize the window.
        m_form->setFixedSize(m_form->size());
        m_form->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        return;
    }
    if (m_minMax.MinTrackWidth)
        m_form->setMinimumWidth(m_minMax.MinTrackWidth);
    if (m_minMax.MinTrackHeight)
        m_form->setMinimumHeight(m_minMax.MinTrackHeight);
    if (m_minMax.MaxTrackWidth)
        m_form->setMaximumWidth(m_minMax.MaxTrackWidth);
    if (m_minMax.MaxTrackHeight)
        m_form->setMaximumHeight(m_minMax.MaxTrackHeight);
}

// An explicit name wins for both kinds of store. Otherwise, for an executable /opt/demo/viewer,
// the INI file is /opt/demo/viewer.INI, and the registry key is Software\viewer when the
// application name is empty.
QString FormPlacement::StoreName() const
{
    if (!m_iniFileName.isEmpty())
        return m_iniFileName;
    if (m_useRegistry) {
        QString title = QCoreApplication::applicationName();
        if (title.isEmpty())
            title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        return QStringLiteral("Software\\") + title;
    }
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".INI");
}

// By default the section is the form's class name, so two forms of one class share their stored
// placement unless IniSection tells them apart.
QString FormPlacement::SectionName() const
{
    if (!m_iniSection.isEmpty())
        return m_iniSection;
    return m_form ? QString::fromLatin1(m_form->metaObject()->className()) : QString();
}

bool FormPlacement::OpenStore(bool forWriting)
{
    // Closing first frees an INI file still open and writes its changes, before m_storeWritable
    // takes the new value. For the registry nothing is opened and m_ini stays null.
    CloseStore();
    m_storeWritable = forWriting;
    if (!m_useRegistry) {
        m_ini = new IniFile(StoreName());
        m_ini->Load();
    }
    m_storeOpen = true;
    return true;
}

// Only a store opened for writing, and changed since, goes back to disk; one opened for reading is
// dropped as it is. A second call finds m_ini null and does no more.
void FormPlacement::CloseStore()
{
    if (m_ini) {
        if (m_storeWritable && m_ini->Modified())
            m_ini->UpdateFile();
        delete m_ini;
        m_ini = nullptr;
    }
    m_storeOpen = false;
}

QString FormPlacement::StoreRead(const QString &section, const QString &name, const QString &def)
{
    if (m_ini)
        return m_ini->ReadString(section, name, def);
    RegRoot root;
    if (!MapRoot(m_registryRoot, root))
        return def;
    const QString key = StoreName() + QLatin1Char('\\') + section;
    // Tells a missing value, which gives the default, from one that exists.
    if (!RegistryStore::ValueExists(root, key, name))
        return def;
    return RegistryStore::ReadString(root, key, name);
}

void FormPlacement::StoreWrite(const QString &section, const QString &name, const QString &value)
{
    if (m_ini) {
        m_ini->WriteString(section, name, value);
        return;
    }
    RegRoot root;
    if (MapRoot(m_registryRoot, root))
        RegistryStore::WriteString(root, StoreName() + QLatin1Char('\\') + section, name, value);
}

QString FormPlacement::ReadString(const QString &section, const QString &name, const QString &def)
{
    // Opens a store only if none is open, and closes only what it opened. Closing a store that a
    // running save or restore had opened would cut off the rest of its work.
    const bool opened = !m_storeOpen;
    if (opened)
        OpenStore(false);
    const QString value = StoreRead(section, name, def);
    if (opened)
        CloseStore();
    return value;
}

void FormPlacement::WriteString(const QString &section, const QString &name, const QString &value)
{
    const bool opened = !m_storeOpen;
    if (opened)
        OpenStore(true);
    StoreWrite(section, name, value);
    if (opened)
        CloseStore();
}

int FormPlacement::ReadInteger(const QString &name, int def)
{
    // The default serves twice: as text when the value is missing, and as a number when the stored
    // text is no integer.
    return StrToIntDef(ReadString(SectionName(), name, IntToStr(def)), def);
}

void FormPlacement::WriteInteger(const QString &name, int value) { WriteString(SectionName(), name, IntToStr(value)); }

void FormPlacement::SaveFormPlacement()
{
    if (m_active && !m_restored)
        return;
    OpenStore(true);
    // Closes the store on leaving the function, also by an exception, so m_storeOpen cannot stay
    // set and mislead later calls.
    struct Closer {
        FormPlacement *p;
        ~Closer() { p->CloseStore(); }
    } closer{this};
    WriteInteger(kFormVersion, m_version);
    SavePlacement();
    // The store is still open here, so a handler's WriteString() goes into the same file update.
    // As m_saved is set last, a save that throws is tried again by FormDestroy().
    Q_EMIT OnSavePlacement(this);
    m_saved = true;
}

void FormPlacement::SavePlacement()
{
    if (!m_form)
        return;
    const QString section = SectionName();
    if (m_options & (fpState | fpPosition)) {
        // The minimised test comes first, so a window that is both minimised and maximised is
        // stored as minimised.
        int showCmd = swShowNormal;
        if (m_form->isMinimized())
            showCmd = swShowMinimized;
        else if (m_form->isMaximized())
            showCmd = swShowMaximized;
        // The normal rectangle, kept while the window is maximised or
        // minimised: the window's own area without the window manager's frame,
        // the same rectangle the restore gives the window back. (A frame
        // position stored and restored as the window's own would move the
        // window by the frame's title bar at every start.)
        const QPoint frameOffset = m_form->geometry().topLeft() - m_form->frameGeometry().topLeft();
        QRect normal = m_form->geometry();
        if (showCmd != swShowNormal && m_form->normalGeometry().isValid())
            normal = m_form->normalGeometry();
        StoreWrite(section, kFlags, QStringLiteral("0"));
        StoreWrite(section, kShowCmd, IntToStr(showCmd));
        StoreWrite(section, kPixelsPerInch, IntToStr(ScreenPixelsPerInch(m_form)));
        // The last two numbers are the frame offset negated: an area 4 right of and 30 below the
        // frame's corner gives "-1,-1,-4,-30".
        StoreWrite(section, kMinMaxPos, Four(-1, -1, -frameOffset.x(), -frameOffset.y()));
        // Right and bottom are stored as one past the last pixel, unlike QRect::right(). A window
        // of 800 by 600 at 100,50 gives "100,50,900,650", and the restore gets its width back as
        // 900 - 100.
        StoreWrite(section, kNormPos,
                   Four(normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()));
        StoreWrite(section, kVisible, m_destroying ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // The control is found again by its object name, so one without a name is not stored.
    if ((m_options & fpActiveControl) && m_form->focusWidget() && !m_form->focusWidget()->objectName().isEmpty())
        StoreWrite(section, kActiveControl, m_form->focusWidget()->objectName());
}

void FormPlacement::RestoreFormPlacement()
{
    // A new showing needs a new save, even if the form was saved when it closed before.
    m_saved = false;
    OpenStore(false);
    struct Closer {
        FormPlacement *p;
        ~Closer() { p->CloseStore(); }
    } closer{this};
    const int stored = ReadInteger(kFormVersion, 0);
    // A placement stored under a lower version is ignored. A missing version reads as 0, which
    // passes only while m_version is 0 or less.
    if (stored >= m_version) {
        RestorePlacement();
        m_restored = true;
        Q_EMIT OnRestorePlacement(this);
        if ((m_options & fpActiveControl) && m_form) {
            const QString name = StoreRead(SectionName(), kActiveControl, QString());
            if (!name.isEmpty()) {
                QWidget *control = m_form->findChild<QWidget *>(name);
                if (control && control->focusPolicy() != Qt::NoFocus && control->isEnabled())
                    control->setFocus();
            }
        }
    }
    // Also set when the stored version was too low; otherwise an active form could not save its
    // first placement of the new version.
    m_restored = true;
}

void FormPlacement::RestorePlacement()
{
    if (!m_form)
        return;
    const QString section = SectionName();
    if (m_options & fpPosition) {
        int norm[4];
        const QString normText = StoreRead(section, kNormPos, QString());
        // The coordinates are pixels at the density of the save. At another density, or with none
        // stored (read as 0), the form keeps its place.
        const bool samePpi =
            StrToIntDef(StoreRead(section, kPixelsPerInch, QString()), 0) == ScreenPixelsPerInch(m_form);
        if (!normText.isEmpty() && ReadFour(normText, norm) && samePpi && norm[0] < norm[2]) {
            // The window's own area, as saved; a window that is not sizeable
            // keeps its size.
            const bool sizeable = !m_preventResize && m_form->minimumSize() != m_form->maximumSize();
            const QSize size = sizeable ? QSize(norm[2] - norm[0], norm[3] - norm[1]) : m_form->size();
            m_form->setGeometry(QRect(QPoint(norm[0], norm[1]), size));
        }
    }
    // The state follows the rectangle, so that a maximised window has its normal place to return
    // to.
    if (m_options & fpState) {
        // SavePlacement() writes 1 to 3; the other numbers listed are taken as the same states. A
        // missing or unreadable value becomes 0 and changes nothing.
        switch (StrToIntDef(StoreRead(section, kShowCmd, QString()), 0)) {
        case 1: case 5: case 9:
            m_form->setWindowState(m_form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            break;
        case 2: case 6: case 7:
            m_form->setWindowState(m_form->windowState() | Qt::WindowMinimized);
            break;
        case 3:
            if (!m_preventResize)
                m_form->setWindowState(m_form->windowState() | Qt::WindowMaximized);
            break;
        default:
            break;
        }
    }
}

void FormPlacement::FormCloseQuery()
{
    if (!m_active || !m_form)
        return;
    // A failed save is logged and must not stop the form from closing.
    try {
        SaveFormPlacement();
    } catch (const std::exception &e) {
        LogError(Routine("TKFormPlacement.FormCloseQuery"), e);
    }
}

void FormPlacement::FormDestroy()
{
    if (!m_active || m_saved)
        return;
    // Read by SavePlacement() for the "Visible" value; it is reset below also after a caught
    // exception.
    m_destroying = true;
    try {
        SaveFormPlacement();
    } catch (const std::exception &e) {
        LogError(Routine("TKFormPlacement.FormDestroy"), e);
    }
    m_destroying = false;
}

bool FormPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // Qt makes a new native window for a shown form when a control that
    // draws through OpenGL (an HTML view) first shows in it. On X11 the new
    // window starts without the maximised or minimised state the old one had,
    // and made at the maximised size it would keep that size when
    // un-maximised: it is given the form's normal place first, then the state.
    if (watched == m_form && event->type() == QEvent::PlatformSurface) {
        const auto type = static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType();
        if (type == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            // -1 means there is nothing to carry over, since 0 is a real state, the normal one.
            // The first native window of a form finds -1 and is left alone.
            m_stateBeforeNewWindow = m_form->isVisible() ? int(m_form->windowState()) : -1;
            m_normalBeforeNewWindow = m_form->normalGeometry();
        } else if (m_stateBeforeNewWindow >= 0 && m_form->isVisible() && m_form->windowHandle()) {
            const auto state = Qt::WindowStates(m_stateBeforeNewWindow) & (Qt::WindowMinimized | Qt::WindowMaximized);
            if (state) {
                if (m_normalBeforeNewWindow.isValid())
                    m_form->windowHandle()->setGeometry(m_normalBeforeNewWindow);
                m_form->windowHandle()->setWindowStates(state);
            }
            m_stateBeforeNewWindow = -1;
        }
    }
    // Spontaneous show events come from the window system, for example when the user brings back a
    // minimised window; restoring then would undo the user's own moves.
    if (watched == m_form && event->type() == QEvent::Show && !event->spontaneous() && m_active) {
        try {
            RestoreFormPlacement();
        } catch (const std::exception &e) {
            LogError(Routine("TKFormPlacement.FormShow"), e);
        }
    }
    return QObject::eventFilter(watched, event);
}
