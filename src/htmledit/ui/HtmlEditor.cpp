/*
 * Drives an HTML document shown in an embedded web view, as an editor or as a browser. A load is
 * marked by m_loadKind; RunLoad starts it and spins a local event loop until DocumentLoaded ends
 * the wait, or a timeout or a lost render process does. DocumentLoaded arms the editor script in
 * the new document and fires the event that fits the kind. Reads and changes of the document go
 * through script calls, and many methods refuse or return a marker text while a load is running.
 * Keys pass through an event filter that lets handlers change or swallow them before the engine
 * sees them.
 */
#include "htmledit/ui/HtmlEditor.h"
#include "htmledit/HtmlEditRoutines.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include "platform/ProgramServices.h"

// Shared by all editors; 0 means not known yet, and Arm fills it from the first document that
// answers.
double HtmlEditor::s_engineVersion = 0;

namespace {
const QByteArray EmptyDocument = QByteArrayLiteral("<html><head></head><body></body></html>");
const QString HtmlFilter = QStringLiteral("HTML files|*.html;*.htm");

QJsonObject DefaultFontArgs(const QString &family, int points)
{
    return {{QStringLiteral("family"), family}, {QStringLiteral("points"), points}};
}

// Load kinds beyond the original ones: a whole document written by us, and the
// reload after the render process was lost.
constexpr int KindWrite = 6;
constexpr int KindNavigationError = 8;
constexpr int KindRenderRecovery = 9;

// How a wait for a load ended.
constexpr int WaitCompleted = 0;
constexpr int WaitTimedOut = 1;
constexpr int WaitAborted = 3;

// A missing state object or a missing entry reads as false, so incomplete data gives no modifiers
// rather than an error.
Qt::KeyboardModifiers ShiftState(const QJsonObject &data)
{
    const QJsonObject s = data.value(QStringLiteral("state")).toObject();
    Qt::KeyboardModifiers m;
    if (s.value(QStringLiteral("shift")).toBool())
        m |= Qt::ShiftModifier;
    if (s.value(QStringLiteral("ctrl")).toBool())
        m |= Qt::ControlModifier;
    if (s.value(QStringLiteral("alt")).toBool())
        m |= Qt::AltModifier;
    if (s.value(QStringLiteral("meta")).toBool())
        m |= Qt::MetaModifier;
    return m;
}
} // namespace

// The load kind is set before the document is written, so that DocumentLoaded takes it for the
// first load and fires OnCreate. The constructor does not wait for that through RunLoad.
HtmlEditor::HtmlEditor(QWidget *parent, bool browseMode) : HtmlEditorBase(parent)
{
    m_browseRequest = browseMode;
    m_loadKind = 1;
    view()->installEventFilter(this);
    WriteWholeDocument(EmptyDocument);
}

HtmlEditor::~HtmlEditor()
{
    if (m_loadWait)
        m_loadWait->exit(WaitAborted);
}

// ---- loads ------------------------------------------------------------------

bool HtmlEditor::RunLoad(int kind, const std::function<bool()> &step)
{
    // The empty document of a recovery gets at least a few seconds even with
    // a short Timeout, so that a busy machine does not make the recovery fail.
    const double seconds = kind == 2 ? std::max(m_timeout, 5.0) : m_timeout;
    // The timeout is held in seconds and the timer wants milliseconds. With a timeout of 2, an
    // ordinary load gets 2000 ms and kind 2 gets 5000 ms.
    const int limit = int(std::lround(seconds * 1000));
    // The kind and the failure flag must be set before the step runs, since the load may finish
    // inside it and DocumentLoaded reads the one and sets the other.
    m_loadKind = kind;
    m_lastLoadFailed = false;
    bool result = false;
    try {
        result = step();
        // The step started no load, so no completion will come to clear the kind; it is cleared
        // here.
        if (!result) {
            m_loadKind = 0;
            return false;
        }
        int how = WaitCompleted;
        // DocumentLoaded sets the kind back to 0. If that already happened during the step there
        // is nothing left to wait for, and a loop started now would run until the timeout.
        if (m_loadKind == kind) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(WaitTimedOut); });
            timer.start(limit);
            // Loads can nest, because handlers run while a loop is spinning. The outer loop is
            // remembered and put back, so that EndWait ends the innermost wait and the outer one
            // can still be ended afterwards.
            QEventLoop *outer = m_loadWait;
            m_loadWait = &loop;
            how = ExecWait(loop);
            m_loadWait = outer;
        }
        if (how == WaitTimedOut) {
            // Kind 2 is the recovery itself. Starting another recovery when it times out could
            // repeat without end.
            if (kind == 2) {
                // Even the empty document did not come: give up rather than wait on.
                m_loadKind = 0;
                Log(Routine("RunLoad"), QStringLiteral("ERROR: the empty document did not load; giving up"));
                return false;
            }
            StartTimeoutRecovery();
            return false;
        }
        // After an abort m_loadKind is left alone, because RenderProcessLost has already set it
        // for the reload that follows.
        if (how == WaitAborted || m_lastLoadFailed)
            return false;
        return result;
    } catch (const std::exception &e) {
        // Reached when the step or a handler run during the wait throws. Clearing the kind keeps a
        // later completion from being taken for this load.
        m_loadKind = 0;
        EndUpdate();
        ShowMessage(ErrorText(e));
        return result;
    }
}

// Only starts the write of the empty document. The true result tells a caller of this kind of step
// that a load is on its way, not that it has finished.
bool HtmlEditor::RecoverFromTimeout()
{
    WriteWholeDocument(EmptyDocument);
    return true;
}

bool HtmlEditor::LoadFileStep(const QString &fileName)
{
    NavigateTo(QUrl::fromLocalFile(fileName));
    return true;
}

// Does nothing when nobody waits, as after a load that was started without RunLoad.
void HtmlEditor::EndWait()
{
    if (m_loadWait)
        m_loadWait->exit(WaitCompleted);
}

bool HtmlEditor::Arm()
{
    bool ok = false;
    // A new document knows none of the editor's settings, so all of them are sent in one call.
    // This is also how a value that a setter stored during a load takes effect.
    const QJsonObject r =
        CallScript(QStringLiteral("arm"),
                   {{QStringLiteral("design"), !m_browseRequest},
                    {QStringLiteral("borders"), m_showBorders},
                    {QStringLiteral("details"), m_showDetails},
                    {QStringLiteral("flatScrollBars"), m_flatScrollBars},
                    {QStringLiteral("defaultFont"), DefaultFontArgs(m_defaultFontFamily, m_defaultFontPoints)}},
                   &ok)
            .toObject();
    if (ok && s_engineVersion == 0)
        s_engineVersion = GetEngineVersion(r.value(QStringLiteral("userAgent")).toString());
    // The widget that receives the keys is the focus proxy of the view, not the view itself, and
    // it can change. m_keyWindow must follow it, because eventFilter compares the watched object
    // with it.
    QWidget *keys = view()->focusProxy();
    if (keys && keys != m_keyWindow) {
        m_keyWindow = keys;
        keys->installEventFilter(this);
    }
    if (!ok)
        Log(Routine("TProfDHTMLEdit2"), QStringLiteral("ERROR: the editor script is not available in the document"));
    return ok;
}

void HtmlEditor::DocumentLoaded(bool ok)
{
    // Keys typed into the document before are gone with it.
    m_charactersTaken = m_charactersTyped;
    // The kind is copied first, since the branches below reset the member before they fire events.
    const int kind = m_loadKind;
    Arm();
    // A failed load is reported only for kinds that somebody asked for. The initial document, the
    // timeout recovery, the reload after a lost render process and loads without a kind go on to
    // the switch as if they had succeeded.
    if (!ok && kind != 0 && kind != 1 && kind != 2 && kind != KindRenderRecovery) {
        m_loadKind = 0;
        // Must be set before EndWait: RunLoad checks the flag when its loop ends and returns false
        // because of it.
        m_lastLoadFailed = true;
        Log(Routine("TProfDHTMLEdit2"),
            QStringLiteral("ERROR: could not load %1 (load kind %2)").arg(LoadedUrl().toString()).arg(kind));
        Q_UNUSED(KindNavigationError)
        Fire(&HtmlEditor::OnLoadURLError);
        EndWait();
        return;
    }
    // Each branch clears m_loadKind before firing. A handler may start another load, and clearing
    // afterwards would wipe out the kind of that new load.
    switch (kind) {
    case 1:
        m_loadKind = 0;
        Fire(&HtmlEditor::OnCreate);
        Fire(&HtmlEditor::OnCanGetDOM);
        break;
    case 2:
        m_loadKind = 0;
        // The message box is only the fallback when no handler is connected to OnTimeout.
        if (isSignalConnected(QMetaMethod::fromSignal(&HtmlEditor::OnTimeout)))
            Fire(&HtmlEditor::OnTimeout);
        else
            ShowMessage(QStringLiteral("The operation timed out."));
        break;
    case 3:
        m_loadKind = 0;
        EndUpdate();
        Fire(&HtmlEditor::OnLoadURL);
        Fire(&HtmlEditor::OnCanGetDOM);
        break;
    case 4:
        m_loadKind = 0;
        Fire(&HtmlEditor::OnLoadFromFile);
        Fire(&HtmlEditor::OnCanGetDOM);
        break;
    case KindWrite:
        m_loadKind = 0;
        // The kind is the same for all writes, so m_writePurpose, set just before RunLoad, picks
        // the event. A reload after saving has the purpose WriteOwnFile and fires neither.
        if (m_writePurpose == WriteSource)
            Fire(&HtmlEditor::OnSetSource);
        else if (m_writePurpose == WriteNew)
            Fire(&HtmlEditor::OnNewDocument);
        break;
    case 7:
        m_loadKind = 0;
        Fire(&HtmlEditor::OnOpenDialog);
        Fire(&HtmlEditor::OnCanGetDOM);
        break;
    case KindRenderRecovery:
        m_loadKind = 0;
        Log(Routine("TProfDHTMLEdit2"), QStringLiteral("The document was shown again after the render process ended"));
        break;
    default:
        m_loadKind = 0;
        break;
    }
    // The wait ends after the events have fired, so handlers have run by the time RunLoad returns
    // to its caller.
    EndWait();
}

void HtmlEditor::RenderProcessLost()
{
    // The characters on their way to the lost process will not be reported any more, so nobody
    // should wait for them.
    m_charactersTaken = m_charactersTyped;
    m_lastLoadFailed = true;
    if (m_loadWait)
        m_loadWait->exit(WaitAborted);
    // Show the last document again in a new render process.
    m_loadKind = KindRenderRecovery;
    // Deferred to the event loop, so that the navigation does not start inside this notification.
    // The address is read when the timer fires.
    QTimer::singleShot(0, this, [this] { NavigateTo(LoadedUrl()); });
}

// ---- events -----------------------------------------------------------------

void HtmlEditor::ScriptEventArrived(const QString &kind, const QJsonObject &data)
{
    // The count of characters taken may not pass the count typed. A keypress report that
    // eventFilter did not count is ignored, or it would hide a later character that is still on
    // its way.
    if (kind == QLatin1String("key") && data.value(QStringLiteral("type")).toString() == QLatin1String("keypress") &&
        m_charactersTaken < m_charactersTyped)
        ++m_charactersTaken;
}

// Waits until the document has reported the characters that eventFilter passed on, so that a
// caller can then read a document that holds them. With 5 typed and 3 taken it waits for 2 more;
// on a timeout it logs the 2, treats them as taken and returns false.
bool HtmlEditor::WaitForTypedKeys(int TimeoutMs)
{
    if (m_charactersTaken >= m_charactersTyped)
        return true;
    if (WaitForPage([this] { return m_charactersTaken >= m_charactersTyped; }, TimeoutMs))
        return true;
    // Keys the document never reported (it was replaced meanwhile, or the
    // engine took them otherwise) are not waited for again.
    Log(Routine("TProfDHTMLEdit2"), QStringLiteral("The document did not report %1 typed characters")
                                        .arg(m_charactersTyped - m_charactersTaken));
    m_charactersTaken = m_charactersTyped;
    return false;
}

void HtmlEditor::ScriptEvent(const QString &kind, const QJsonObject &data)
{
    if (kind == QLatin1String("change")) {
        Notify();
    } else if (kind == QLatin1String("selection")) {
        DisplayChanged();
    } else if (kind == QLatin1String("layout")) {
        PlaceSpellingMarks();
    } else if (kind == QLatin1String("paste")) {
        Fire(&HtmlEditor::OnPaste);
    } else if (kind == QLatin1String("key")) {
        if (data.value(QStringLiteral("type")).toString() == QLatin1String("keypress")) {
            QString text = data.value(QStringLiteral("key")).toString();
            Fire(&HtmlEditor::OnKeyPress, text);
        }
    } else if (kind == QLatin1String("cursor")) {
        // The pointer entered or left a cell border that can be dragged.
        const int state = data.value(QStringLiteral("state")).toInt();
        // States other than 1 and 2 restore the normal cursor, which covers the pointer leaving a
        // border.
        if (state == 1)
            setCursor(Qt::SplitVCursor);
        else if (state == 2)
            setCursor(Qt::SplitHCursor);
        else
            unsetCursor();
    } else if (kind == QLatin1String("mouse")) {
        const QString type = data.value(QStringLiteral("type")).toString();
        const int x = data.value(QStringLiteral("x")).toInt();
        const int y = data.value(QStringLiteral("y")).toInt();
        const int buttons = data.value(QStringLiteral("buttons")).toInt();
        const Qt::KeyboardModifiers shift = ShiftState(data);
        // One event for each button the document reports, left, right, middle.
        static const Qt::MouseButton order[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        if (type == QLatin1String("mousedown") || type == QLatin1String("mouseup")) {
            const bool down = type == QLatin1String("mousedown");
            // The document's button bits have the same values as Qt's: 1 left, 2 right, 4 middle.
            // A value of 3 therefore fires two events, left and then right.
            for (Qt::MouseButton button : order) {
                if (!(buttons & button))
                    continue;
                if (down)
                    Fire(&HtmlEditor::OnMouseDown, button, shift, x, y);
                else
                    Fire(&HtmlEditor::OnMouseUp, button, shift, x, y);
            }
        } else if (type == QLatin1String("mousemove"))
            Fire(&HtmlEditor::OnMouseMove, shift, x, y);
        else if (type == QLatin1String("click"))
            Fire(&HtmlEditor::OnClick);
        else if (type == QLatin1String("dblclick"))
            Fire(&HtmlEditor::OnDblClick);
        else if (type == QLatin1String("mouseover"))
            Fire(&HtmlEditor::OnMouseEnter);
        else if (type == QLatin1String("mouseout"))
            Fire(&HtmlEditor::OnMouseLeave);
    }
}

void HtmlEditor::LinkFollowed(const QUrl &url)
{
    // In design mode a click on a link edits; only browse mode follows links,
    // and never inside the control.
    if (!m_browseRequest)
        return;
    // A connected handler takes over completely; the desktop is not asked to open the link as
    // well.
    if (isSignalConnected(QMetaMethod::fromSignal(&HtmlEditor::OnFollowLink))) {
        Fire(&HtmlEditor::OnFollowLink, url);
        return;
    }
    const QString scheme = url.scheme().toLower();
    // Only web and mail links go to the desktop. Other schemes, such as file, are dropped without
    // a message.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
}

void HtmlEditor::ContextMenuAsked(const QPoint &pos) { Fire(&HtmlEditor::OnContextPopup, pos); }

bool HtmlEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Applies only when the view has no tooltip of its own; otherwise the event takes its usual
    // course to the base class.
    if (event->type() == QEvent::ToolTip && (watched == view() || watched == m_keyWindow) &&
        view()->toolTip().isEmpty()) {
        // No title of the document's own under the pointer: the control's hint.
        auto *help = static_cast<QHelpEvent *>(event);
        if (m_showHint && !m_hint.isEmpty())
            QToolTip::showText(help->globalPos(), m_hint, view());
        else
            QToolTip::hideText();
        // The event ends here in both cases, so the default handling cannot show or hide a tooltip
        // on top of this one.
        return true;
    }
    // The engine may create its key widget after the constructor has run. The filter is attached
    // as soon as a child appears, without waiting for Arm to do it.
    if (watched == view() && event->type() == QEvent::ChildPolished) {
        QWidget *keys = view()->focusProxy();
        if (keys && keys != m_keyWindow) {
            m_keyWindow = keys;
            keys->installEventFilter(this);
        }
    }
    // While a changed key is being sent on, m_forwardingKey lets it pass straight through. Without
    // the flag it would come back here and fire the handlers again.
    if (watched == m_keyWindow && !m_forwardingKey &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool down = event->type() == QEvent::KeyPress;
        int key = ke->key();
        if (down)
            Fire(&HtmlEditor::OnKeyDown, key, ke->modifiers());
        else
            Fire(&HtmlEditor::OnKeyUp, key, ke->modifiers());
        // A handler that sets the key to 0 swallows it: neither the engine nor the character
        // handling below sees it.
        if (key == 0)
            return true;
        QString text = ke->text();
        if (key != ke->key()) {
            // The handler changed the key: its character goes with it.
            text.clear();
            // The new key gets a character only if the old one had text and the new code is
            // printable ASCII. A key changed from A to B gives "b", or "B" with Shift; one changed
            // to an arrow or Return carries no text.
            if (key >= 0x20 && key <= 0x7E && !ke->text().isEmpty()) {
                const QChar c(key);
                text = (ke->modifiers() & Qt::ShiftModifier) ? c.toUpper() : c.toLower();
            }
        }
        // Control characters, such as the carriage return of the Return key, and Ctrl or Alt
        // combinations do not count as typed text. The same test decides below what is counted in
        // m_charactersTyped.
        if (down && !text.isEmpty() && text.at(0).unicode() >= 0x20 &&
            !ke->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
            // The character as Unicode, whatever its code; the handler may
            // clear it (the key is kept from the document) or replace it.
            Fire(&HtmlEditor::OnKeyPress, text);
            if (text.isEmpty())
                return true;
        }
        // Plain Return in design mode is offered to the editor script first, with the settings for
        // the kind of break. If the script fails or declines, the key goes on to the engine. With
        // Shift or another modifier the script is not asked.
        if (down && key == Qt::Key_Return && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            !m_browseRequest && !IsLoading()) {
            bool ok = false;
            const bool handled = Call(QStringLiteral("enter"),
                                      {{QStringLiteral("div"), UseDivOnCarriageReturn},
                                       {QStringLiteral("br"), UseBrOnCarriageReturn}},
                                      &ok)
                                     .toBool();
            if (ok && handled)
                return true;
        }
        // A character the document will report when it takes it.
        if (down && !text.isEmpty() && text.at(0).unicode() >= 0x20 &&
            !ke->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier))
            ++m_charactersTyped;
        // The original event cannot be altered in place, so a new one is sent to the same widget
        // and the original ends here.
        if (key != ke->key() || text != ke->text()) {
            // The handler changed the key: the engine gets the new one instead.
            QKeyEvent replaced(event->type(), key, ke->modifiers(), text);
            m_forwardingKey = true;
            QCoreApplication::sendEvent(watched, &replaced);
            m_forwardingKey = false;
            return true;
        }
    }
    return HtmlEditorBase::eventFilter(watched, event);
}

// ---- the document -----------------------------------------------------------

bool HtmlEditor::BrowseMode() const { return m_browseRequest; }

// Asks the document itself. When it gives neither "on" nor "off", for instance because the call
// failed, the requested mode stands in.
bool HtmlEditor::GetDocumentBrowseMode()
{
    bool ok = false;
    const QString mode = Call(QStringLiteral("document"), {}, &ok).toObject().value(QStringLiteral("designMode")).toString();
    if (mode == QLatin1String("on"))
        return false;
    if (mode == QLatin1String("off"))
        return true;
    return m_browseRequest;
}

void HtmlEditor::SetBrowseMode(bool value)
{
    // During the first load the value is only stored; Arm sends it when the document arrives, and
    // OnSetBrowseMode does not fire. During later loads the request is dropped.
    if (m_loadKind == 1) {
        m_browseRequest = value;
        return;
    }
    if (IsLoading() || value == GetDocumentBrowseMode())
        return;
    // Must be stored before Arm, which derives the design flag from it.
    m_browseRequest = value;
    if (Arm())
        Fire(&HtmlEditor::OnSetBrowseMode);
}

bool HtmlEditor::WriteDocumentSource(const QString &source)
{
    if (IsLoading())
        return false;
    m_writePurpose = WriteSource;
    const QByteArray html = source.toUtf8();
    // The bytes may be captured by reference because RunLoad runs the step before it returns,
    // while they are still alive.
    return RunLoad(KindWrite, [this, &html] {
        WriteWholeDocument(html);
        return true;
    });
}

bool HtmlEditor::NewDocument()
{
    // Also refuses before the initial document has arrived, since RunLoad would overwrite the kind
    // that makes DocumentLoaded fire OnCreate.
    if (!IsInitialLoadDone() || IsLoading())
        return false;
    m_writePurpose = WriteNew;
    return RunLoad(KindWrite, [this] {
        WriteWholeDocument(EmptyDocument);
        return true;
    });
}

void HtmlEditor::LoadURL(const QString &url)
{
    // Accepts what a user would type, such as a host name without a scheme. An address that cannot
    // be made valid is ignored silently.
    const QUrl u = QUrl::fromUserInput(url);
    if (u.isValid())
        NavigateTo(u);
}

QString HtmlEditor::GetCurrentURL()
{
    const QUrl url = LoadedUrl();
    // A local file comes back as a plain path and not as a URL; SaveTo relies on this when it
    // compares the result with a file name.
    if (url.isLocalFile())
        return url.toLocalFile();
    // A document written by the editor has an internal scheme and no address to show, so the
    // result is empty.
    if (url.scheme() == DocumentScheme() || url.isEmpty())
        return QString();
    return url.toString();
}

QString HtmlEditor::GetBaseURL()
{
    if (IsLoading())
        return EditorBusyText;
    bool ok = false;
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    if (!ok)
        return EditorErrorText;
    const int count = d.value(QStringLiteral("baseCount")).toInt();
    // With several base elements there is no single answer, so the error text is returned. None
    // gives an empty string and one gives its address.
    if (count > 1)
        return EditorErrorText;
    return count == 1 ? d.value(QStringLiteral("baseHref")).toString() : QString();
}

void HtmlEditor::SetBaseURL(const QString &url)
{
    // Setting the address that is already in force changes nothing and fires no event.
    if (IsLoading() || GetBaseURL() == url)
        return;
    bool ok = false;
    Call(QStringLiteral("setBaseUrl"), {{QStringLiteral("url"), url}}, &ok);
    if (ok)
        Fire(&HtmlEditor::OnSetBaseURL);
}

QString HtmlEditor::GetTitle()
{
    if (IsLoading())
        return EditorBusyText;
    bool ok = false;
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    return ok ? d.value(QStringLiteral("title")).toString() : EditorErrorText;
}

bool HtmlEditor::IsDirty()
{
    bool ok = false;
    const bool dirty = Call(QStringLiteral("isDirty"), {}, &ok).toBool();
    // A failed call counts as not dirty.
    return ok && dirty;
}

void HtmlEditor::SetDirty(bool value) { Call(QStringLiteral("setDirty"), {{QStringLiteral("value"), value}}, nullptr); }

// Failure is reported in the text itself: callers must compare the result with EditorBusyText and
// EditorErrorText before treating it as source.
QString HtmlEditor::ReadRawSource()
{
    if (IsLoading())
        return EditorBusyText;
    bool ok = false;
    const QJsonValue v = Call(QStringLiteral("source"), {}, &ok);
    return ok ? EscapeAngleBracketsInAttributes(v.toString()) : EditorErrorText;
}

QString HtmlEditor::GetSource()
{
    if (IsLoading())
        return EditorBusyText;
    const QString raw = ReadRawSource();
    // With preservation the raw source is the basis and is only adjusted; without it the text is
    // written anew from a snapshot of the document tree.
    if (SourceCodePreservation) {
        // The marker texts are returned before the adjustments below, which would otherwise work
        // on them as if they were HTML.
        if (raw == EditorErrorText || raw == EditorBusyText)
            return raw;
        const QString title = GetTitle();
        QString s = MovePrologueIntoBody(raw, raw);
        if (title != EditorErrorText && title != EditorBusyText)
            s = SyncTitle(s, title);
        return s;
    }
    bool ok = false;
    const QJsonObject snapshot = Call(QStringLiteral("dom"), {}, &ok).toObject();
    if (!ok)
        return EditorErrorText;
    const QString text = Serializer().SerializeDocument(snapshot);
    // The raw source supplies what the two helpers add to the serialized text. If it could not be
    // read, the serialized text is returned without those additions.
    if (text == EditorErrorText || raw == EditorErrorText)
        return text;
    return CopyHeadScripts(AddPrologue(text, raw, DOCTYPE), raw);
}

QString HtmlEditor::GetBodySource()
{
    if (IsLoading())
        return EditorBusyText;
    if (SourceCodePreservation) {
        const QString s = ReadRawSource();
        if (s == EditorErrorText)
            return s;
        qsizetype b = s.indexOf(QLatin1String("<body>"), 0, Qt::CaseInsensitive);
        if (b < 0)
            b = s.indexOf(QLatin1String("<body "), 0, Qt::CaseInsensitive);
        if (b >= 0) {
            const qsizetype e = s.indexOf(QLatin1String("</body>"), b, Qt::CaseInsensitive);
            // The result includes both body tags; 7 is the length of the closing one. If the
            // opening tag starts at 6 and the closing one at 14, 15 characters are taken.
            if (e >= 0)
                return MovePrologueIntoBody(s.mid(b, e + 7 - b), s);
            QString rest = s.mid(b);
            const qsizetype h = rest.indexOf(QLatin1String("</HTML>"), 0, Qt::CaseInsensitive);
            return h >= 0 ? rest.left(h) : rest;
        }
        // No body tag was found, so the frame is cut away instead: everything up to and including
        // the html tag, then the closing html tag and what follows, then everything through the
        // end of the head. Leading line breaks go last, because the earlier cuts expose them.
        QString t = s;
        const qsizetype html = t.indexOf(QLatin1String("<HTML>"), 0, Qt::CaseInsensitive);
        if (html >= 0)
            t.remove(0, html + 6);
        const qsizetype end = t.indexOf(QLatin1String("</HTML>"), 0, Qt::CaseInsensitive);
        if (end >= 0)
            t.truncate(end);
        const qsizetype head = t.indexOf(QLatin1String("</HEAD>"), 0, Qt::CaseInsensitive);
        if (head >= 0)
            t.remove(0, head + 7);
        while (t.startsWith(QLatin1String("\r\n")))
            t.remove(0, 2);
        return t;
    }
    bool ok = false;
    const QJsonObject snapshot = Call(QStringLiteral("dom"), {}, &ok).toObject();
    if (!ok)
        return EditorErrorText;
    return Serializer().SerializeBody(snapshot);
}

QString HtmlEditor::SaveTo(const QString &fullName, const QString &source)
{
    // 8-bit text when the system code page holds every character, else UTF-16
    // with its byte-order mark.
    QByteArray bytes;
    if (!IsAnsiRepresentableText(source, bytes)) {
        bytes = QByteArrayLiteral("\xFF\xFE");
        // The size counts UTF-16 units of two bytes each. A text of 2 units gives 4 bytes after
        // the 2 bytes of the mark.
        bytes.append(reinterpret_cast<const char *>(source.utf16()), source.size() * 2);
    }
    if (!WriteBinaryFile(fullName, bytes)) {
        LogError(Routine("SaveToFile"), QStringLiteral("Could not write \"%1\"").arg(fullName));
        return QString();
    }
    if (GetCurrentURL() != fullName) {
        // The document now belongs to the file, so that relative references
        // resolve from its folder.
        m_writePurpose = WriteOwnFile;
        // The file is already written at this point, so an empty result from here means that
        // showing it failed, not that nothing was saved.
        if (!RunLoad(KindWrite, [this, &fullName] { return LoadFileStep(fullName); }))
            return QString();
    }
    return fullName;
}

bool HtmlEditor::SaveToFile(const QString &fileName)
{
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A name that is empty or ends in a slash has no file part and is refused.
    if (QFileInfo(name).fileName().isEmpty() || IsLoading())
        return false;
    const QString source = GetSource();
    // An empty document or a failed read is not saved, which keeps an existing file from being
    // overwritten with nothing or with the error text.
    if (IsEmptyEditorText(source) || source == EditorErrorText)
        return false;
    // A bare file name goes into the program folder. No separator is added, so the folder must end
    // with one.
    if (!name.contains(QLatin1Char('/')))
        name = Folders::ProgramFolder() + name;
    return !SaveTo(QFileInfo(name).absoluteFilePath(), source).isEmpty();
}

QString HtmlEditor::SaveFileWithDialog(const QString &initialDir)
{
    if (IsLoading())
        return QString();
    QString name = Services().prompter->SaveFile(QString(), initialDir, HtmlFilter, QString());
    if (name.isEmpty())
        return QString();
    // A name typed without an extension gets one: page becomes page.html.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".html");
    const QString source = GetSource();
    if (IsEmptyEditorText(source) || source == EditorErrorText)
        return QString();
    if (SaveTo(QFileInfo(name).absoluteFilePath(), source).isEmpty())
        return QString();
    return GetCurrentURL();
}

QString HtmlEditor::OpenFileWithDialog(const QString &initialDir)
{
    if (IsLoading())
        return EditorBusyText;
    const QString name = Services().prompter->OpenFile(QString(), initialDir, HtmlFilter);
    if (name.isEmpty()) {
        // Read before the event fires, because a handler may load another document. Cancelling
        // thus returns the address that was current at the time.
        const QString current = GetCurrentURL();
        Fire(&HtmlEditor::OnOpenDialogCancel);
        return current;
    }
    RunLoad(7, [this, &name] { return LoadFileStep(name); });
    return name;
}

int HtmlEditor::FindText(const QString &text, bool matchCase, bool last)
{
    bool ok = false;
    const QJsonValue v = Call(QStringLiteral("findText"),
                              {{QStringLiteral("text"), text},
                               {QStringLiteral("matchCase"), matchCase},
                               {QStringLiteral("last"), last}},
                              &ok);
    // -1 stands both for a failed call and for an answer that is not a number.
    return ok ? v.toInt(-1) : -1;
}

int HtmlEditor::LineStartPosition(int line)
{
    bool ok = false;
    const QJsonValue v = Call(QStringLiteral("lineStart"), {{QStringLiteral("line"), line}}, &ok);
    return ok ? v.toInt(-1) : -1;
}

void HtmlEditor::SelectFirstImage()
{
    if (IsLoading()) {
        QEventLoop loop;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (!IsLoading())
                loop.quit();
        });
        // The loop is the context of this timer, so a shot still pending when the loop is
        // destroyed is dropped instead of reaching a dead object.
        QTimer::singleShot(int(std::lround(m_timeout * 1000)), &loop, &QEventLoop::quit);
        poll.start(10);
        ExecWait(loop);
    }
    // Called even when the wait ran out of time; the result is not looked at.
    Call(QStringLiteral("selectFirstImage"), {}, nullptr);
}

QString HtmlEditor::GetDefaultCharset()
{
    if (IsLoading())
        return QString();
    return engine()->DefaultTextEncoding();
}

QString HtmlEditor::GetCharset()
{
    bool ok = false;
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    // A failure gives an empty string here, not the error text that GetTitle returns.
    return ok ? d.value(QStringLiteral("charset")).toString() : QString();
}

void HtmlEditor::SetCharset(const QString &charset)
{
    // Documents we write carry their encoding; the setting serves files
    // that declare none.
    if (!IsLoading())
        engine()->SetDefaultTextEncoding(charset);
}

void HtmlEditor::RemoveUnknownElements() { Call(QStringLiteral("removeUnknownElements"), {}, nullptr); }

void HtmlEditor::SetScrollBars(bool value)
{
    m_scrollBars = value;
    SetScrollBarsShown(value);
}

void HtmlEditor::SetShowBorders(bool value)
{
    if (value == m_showBorders)
        return;
    if (IsLoading()) {
        // Applied when the load completes.
        m_showBorders = value;
        return;
    }
    // The field follows only after the document has accepted the change. Were it set earlier, the
    // comparison at the top would turn a repeated request after a failure into a no-op.
    bool ok = false;
    Call(QStringLiteral("showBorders"), {{QStringLiteral("on"), value}}, &ok);
    if (ok)
        m_showBorders = value;
}

void HtmlEditor::SetFlatScrollBars(bool value)
{
    // Stored before the check for a load, since Arm reads this field when the load completes.
    m_flatScrollBars = value;
    // A load in progress applies it when it completes.
    if (IsLoading())
        return;
    Call(QStringLiteral("flatScrollBars"), {{QStringLiteral("on"), value}}, nullptr);
}

void HtmlEditor::SetDefaultFont(const QString &family, int points)
{
    m_defaultFontFamily = family;
    // Negative sizes are stored as 0, so Arm and the call below both send the limited value.
    m_defaultFontPoints = qMax(points, 0);
    // A load in progress applies it when it completes.
    if (IsLoading())
        return;
    Call(QStringLiteral("defaultFont"), DefaultFontArgs(m_defaultFontFamily, m_defaultFontPoints), nullptr);
}

void HtmlEditor::SetShowDetails(bool value)
{
    // Unlike the borders setting, this is kept even if the call below fails; the next document
    // then gets it through Arm.
    m_showDetails = value;
    // A load in progress applies it when it completes.
    if (IsLoading())
        return;
    bool ok = false;
    Call(QStringLiteral("showDetails"), {{QStringLiteral("on"), value}}, &ok);
}
