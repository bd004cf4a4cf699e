/*
 * Implements an HTML editing control on a web engine view: it loads and writes documents, turns
 * page and key events into signals, and reads, searches and saves the text. A load that its caller
 * waits for goes through RunLoad, which runs a nested event loop until DocumentLoaded ends it.
 * They share m_loadKind, which names the load in progress and picks the signals to fire, and which
 * is 0 again before these go out. Typed characters are counted when eventFilter lets them through
 * and again when the page reports them, so that WaitForTypedKeys knows when the page has caught
 * up.
 */
#include "htmledit/ui/ProfDHTMLEdit2.h"
#include "htmledit/ProfDHTMLEdit.h"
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
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include "platform/ProgramServices.h"

// Shared by the controls; 0 means not known yet, and a successful Arm then fills it from the user
// agent.
double TProfDHTMLEdit2::s_engineVersion = 0;

namespace {
const QByteArray EmptyDocument = QByteArrayLiteral("<html><head></head><body></body></html>");
const QString HtmlFilter = QStringLiteral("HTML files|*.html;*.htm");

// Load kinds beyond the original ones: a whole document written by us, and the
// reload after the render process was lost.
constexpr int KindWrite = 6;
constexpr int KindNavigationError = 8;
constexpr int KindRenderRecovery = 9;

// How a wait for a load ended.
constexpr int WaitCompleted = 0;
constexpr int WaitTimedOut = 1;
constexpr int WaitAborted = 3;

// Reads the nested "state" object of a mouse report. Missing flags count as false, so a report
// without "state" gives no modifiers; shift and ctrl both true give ShiftModifier |
// ControlModifier.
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

TProfDHTMLEdit2::TProfDHTMLEdit2(QWidget *parent, bool browseMode) : TCustomProfDHTMLEdit(parent)
{
    m_browseRequest = browseMode;
    // Kind 1 marks the first document. It is set before the write, because DocumentLoaded picks
    // OnCreate by it and SetBrowseMode only records its value while it stands.
    m_loadKind = 1;
    // This filter serves tooltips and newly polished children. Keys go to the view's focus proxy,
    // which gets the same filter later, in Arm or in eventFilter.
    view()->installEventFilter(this);
    WriteWholeDocument(EmptyDocument);
}

TProfDHTMLEdit2::~TProfDHTMLEdit2()
{
    if (m_loadWait)
        m_loadWait->exit(WaitAborted);
}

// ---- loads ------------------------------------------------------------------

bool TProfDHTMLEdit2::RunLoad(int kind, const std::function<bool()> &step)
{
    // The empty document of a recovery gets at least a few seconds even with
    // a short Timeout, so that a busy machine does not make the recovery fail.
    const double seconds = kind == 2 ? std::max(m_timeout, 5.0) : m_timeout;
    // Timeouts are kept in seconds and the timer takes milliseconds: with m_timeout at 2.5, kind 2
    // waits 5000 and the other kinds 2500.
    const int limit = int(std::lround(seconds * 1000));
    m_loadKind = kind;
    // Cleared before the step, since a failure may be noted while the step runs or during the
    // wait, and is read after both.
    m_lastLoadFailed = false;
    bool result = false;
    try {
        result = step();
        // A step returns false when it started no load; no DocumentLoaded would come for it, so
        // there is nothing to wait for.
        if (!result) {
            m_loadKind = 0;
            return false;
        }
        int how = WaitCompleted;
        // The load may already have ended inside the step. DocumentLoaded has then set m_loadKind
        // to 0 and nobody is left to end the loop, so waiting would only run into the timeout.
        if (m_loadKind == kind) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(WaitTimedOut); });
            timer.start(limit);
            // Waits can nest, because a handler run from this loop may start another load.
            // m_loadWait points to the innermost loop, and the outer one is put back once this one
            // ends.
            QEventLoop *outer = m_loadWait;
            m_loadWait = &loop;
            // User input is held back until the loop ends, so nothing is typed or clicked into a
            // document that is being replaced; timers and the page's messages still get through.
            how = loop.exec(QEventLoop::ExcludeUserInputEvents);
            m_loadWait = outer;
        }
        if (how == WaitTimedOut) {
            // Kind 2 is the recovery itself. Starting another one from here could go round without
            // end when the page never answers.
            if (kind == 2) {
                // Even the empty document did not come: give up rather than wait on.
                m_loadKind = 0;
                Log(Routine("RunLoad"), QStringLiteral("ERROR: the empty document did not load; giving up"));
                return false;
            }
            // The result is false even if the recovery succeeds, because the document that was
            // asked for did not arrive.
            StartTimeoutRecovery();
            return false;
        }
        if (how == WaitAborted || m_lastLoadFailed)
            return false;
        return result;
    } catch (const std::exception &e) {
        // Without this reset m_loadKind would go on naming a load that nobody waits for. If the
        // step itself threw, result is still false.
        m_loadKind = 0;
        EndUpdate();
        ShowMessage(ErrorText(e));
        return result;
    }
}

// A step for RunLoad: true says that a load was begun, not that it has ended. The outcome comes
// through DocumentLoaded.
bool TProfDHTMLEdit2::RecoverFromTimeout()
{
    WriteWholeDocument(EmptyDocument);
    return true;
}

bool TProfDHTMLEdit2::LoadFileStep(const QString &fileName)
{
    // fromLocalFile takes the name as a plain path, so a # in "a#1.html" stays part of the file
    // name instead of starting a fragment.
    NavigateTo(QUrl::fromLocalFile(fileName));
    return true;
}

// Does nothing when no one waits, as with the first document or the reload after a lost render
// process, which run without RunLoad.
void TProfDHTMLEdit2::EndWait()
{
    if (m_loadWait)
        m_loadWait->exit(WaitCompleted);
}

// Hands the control's modes to the editor script. A new document knows none of them, so this runs
// after each load, and SetBrowseMode calls it again to switch the mode in place.
bool TProfDHTMLEdit2::Arm()
{
    bool ok = false;
    const QJsonObject r =
        CallScript(QStringLiteral("arm"),
                   {{QStringLiteral("design"), !m_browseRequest},
                    {QStringLiteral("borders"), m_showBorders},
                    {QStringLiteral("details"), m_showDetails},
                    {QStringLiteral("flatScrollBars"), m_flatScrollBars}},
                   &ok)
            .toObject();
    if (ok && s_engineVersion == 0)
        s_engineVersion = GetEngineVersion(r.value(QStringLiteral("userAgent")).toString());
    // The engine's inner widget, not the view, has the focus and receives the keys. It can be
    // replaced by another one, so it is compared with the known one each time.
    QWidget *keys = view()->focusProxy();
    if (keys && keys != m_keyWindow) {
        m_keyWindow = keys;
        keys->installEventFilter(this);
    }
    if (!ok)
        Log(Routine("TProfDHTMLEdit2"), QStringLiteral("ERROR: the editor script is not available in the document"));
    return ok;
}

void TProfDHTMLEdit2::DocumentLoaded(bool ok)
{
    // Keys typed into the document before are gone with it.
    m_charactersTaken = m_charactersTyped;
    // Kept in a local, because m_loadKind goes back to 0 before the signals. A handler may then
    // start a load of its own without its kind being overwritten here.
    const int kind = m_loadKind;
    // Comes before the signals, so that their handlers find the script already set up in the
    // document.
    Arm();
    // A failed load of kinds 3, 4, 6 or 7 stops here: OnLoadURLError replaces the success signals,
    // and m_lastLoadFailed makes RunLoad return false. Kinds 0, 1, 2 and the render recovery go on
    // to the switch even when they failed.
    if (!ok && kind != 0 && kind != 1 && kind != 2 && kind != KindRenderRecovery) {
        m_loadKind = 0;
        m_lastLoadFailed = true;
        Log(Routine("TProfDHTMLEdit2"),
            QStringLiteral("ERROR: could not load %1 (load kind %2)").arg(LoadedUrl().toString()).arg(kind));
        Q_UNUSED(KindNavigationError)
        Fire(&TProfDHTMLEdit2::OnLoadURLError);
        EndWait();
        return;
    }
    switch (kind) {
    case 1:
        m_loadKind = 0;
        Fire(&TProfDHTMLEdit2::OnCreate);
        Fire(&TProfDHTMLEdit2::OnCanGetDOM);
        break;
    // The user hears of a timeout only now, when the empty document has taken the place of the one
    // that did not come. A connected OnTimeout replaces the message box.
    case 2:
        m_loadKind = 0;
        if (isSignalConnected(QMetaMethod::fromSignal(&TProfDHTMLEdit2::OnTimeout)))
            Fire(&TProfDHTMLEdit2::OnTimeout);
        else
            ShowMessage(QStringLiteral("The operation timed out."));
        break;
    case 3:
        m_loadKind = 0;
        EndUpdate();
        Fire(&TProfDHTMLEdit2::OnLoadURL);
        Fire(&TProfDHTMLEdit2::OnCanGetDOM);
        break;
    case 4:
        m_loadKind = 0;
        Fire(&TProfDHTMLEdit2::OnLoadFromFile);
        Fire(&TProfDHTMLEdit2::OnCanGetDOM);
        break;
    // The write kind serves several purposes, told apart by m_writePurpose. After WriteOwnFile,
    // the reload of a file just saved, neither signal is sent.
    case KindWrite:
        m_loadKind = 0;
        if (m_writePurpose == WriteSource)
            Fire(&TProfDHTMLEdit2::OnSetSource);
        else if (m_writePurpose == WriteNew)
            Fire(&TProfDHTMLEdit2::OnNewDocument);
        break;
    case 7:
        m_loadKind = 0;
        Fire(&TProfDHTMLEdit2::OnOpenDialog);
        Fire(&TProfDHTMLEdit2::OnCanGetDOM);
        break;
    case KindRenderRecovery:
        m_loadKind = 0;
        Log(Routine("TProfDHTMLEdit2"), QStringLiteral("The document was shown again after the render process ended"));
        break;
    default:
        m_loadKind = 0;
        break;
    }
    // Last, so that the handlers have run by the time RunLoad returns to its caller.
    EndWait();
}

void TProfDHTMLEdit2::RenderProcessLost()
{
    // The lost process can no longer report the characters it was given, so they are written off;
    // otherwise WaitForTypedKeys would wait for them until its timeout.
    m_charactersTaken = m_charactersTyped;
    m_lastLoadFailed = true;
    if (m_loadWait)
        m_loadWait->exit(WaitAborted);
    // Show the last document again in a new render process.
    m_loadKind = KindRenderRecovery;
    // Left to the event loop, so that the navigation does not start inside the engine's own
    // notice. With this as context, the call is dropped if the control is destroyed first.
    QTimer::singleShot(0, this, [this] { NavigateTo(LoadedUrl()); });
}

// ---- events -----------------------------------------------------------------

void TProfDHTMLEdit2::ScriptEventArrived(const QString &kind, const QJsonObject &data)
{
    // The limit keeps reports without a counted key from running ahead and hiding a later one:
    // with 3 typed, a report moves taken from 2 to 3, and a further one leaves it at 3.
    if (kind == QLatin1String("key") && data.value(QStringLiteral("type")).toString() == QLatin1String("keypress") &&
        m_charactersTaken < m_charactersTyped)
        ++m_charactersTaken;
}

// Waits until the page has reported the characters that eventFilter counted: with 5 typed and 3
// taken, two reports are due. TimeoutMs is in milliseconds, unlike m_timeout. After a timeout the
// counts are made equal, so the next call returns true at once.
bool TProfDHTMLEdit2::WaitForTypedKeys(int TimeoutMs)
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

void TProfDHTMLEdit2::ScriptEvent(const QString &kind, const QJsonObject &data)
{
    if (kind == QLatin1String("change")) {
        Notify();
    } else if (kind == QLatin1String("selection")) {
        DisplayChanged();
    } else if (kind == QLatin1String("paste")) {
        Fire(&TProfDHTMLEdit2::OnPaste);
    } else if (kind == QLatin1String("key")) {
        if (data.value(QStringLiteral("type")).toString() == QLatin1String("keypress")) {
            QString text = data.value(QStringLiteral("key")).toString();
            Fire(&TProfDHTMLEdit2::OnKeyPress, text);
        }
    } else if (kind == QLatin1String("cursor")) {
        // The pointer entered or left a cell border that can be dragged.
        const int state = data.value(QStringLiteral("state")).toInt();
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
            // The report's buttons are a bit mask with the values of Qt's constants, left 1, right
            // 2, middle 4. So 3 fires a left and then a right event, and 0 fires none.
            for (Qt::MouseButton button : order) {
                if (!(buttons & button))
                    continue;
                if (down)
                    Fire(&TProfDHTMLEdit2::OnMouseDown, button, shift, x, y);
                else
                    Fire(&TProfDHTMLEdit2::OnMouseUp, button, shift, x, y);
            }
        } else if (type == QLatin1String("mousemove"))
            Fire(&TProfDHTMLEdit2::OnMouseMove, shift, x, y);
        else if (type == QLatin1String("click"))
            Fire(&TProfDHTMLEdit2::OnClick);
        else if (type == QLatin1String("dblclick"))
            Fire(&TProfDHTMLEdit2::OnDblClick);
        else if (type == QLatin1String("mouseover"))
            Fire(&TProfDHTMLEdit2::OnMouseEnter);
        else if (type == QLatin1String("mouseout"))
            Fire(&TProfDHTMLEdit2::OnMouseLeave);
    }
}

void TProfDHTMLEdit2::LinkFollowed(const QUrl &url)
{
    // In design mode a click on a link edits; only browse mode follows links,
    // and never inside the control.
    if (!m_browseRequest)
        return;
    // A connected handler takes over completely, whatever the scheme. Without one, only web and
    // mail links go to the desktop and the rest are ignored.
    if (isSignalConnected(QMetaMethod::fromSignal(&TProfDHTMLEdit2::OnFollowLink))) {
        Fire(&TProfDHTMLEdit2::OnFollowLink, url);
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
}

void TProfDHTMLEdit2::ContextMenuAsked(const QPoint &pos) { Fire(&TProfDHTMLEdit2::OnContextPopup, pos); }

// Watches the view and its key widget. A key press passes OnKeyDown, then OnKeyPress if it carries
// a character, then the script's own handling of Enter, and is counted before it goes on to the
// engine. Returning true at any stage keeps the event from the engine.
bool TProfDHTMLEdit2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && (watched == view() || watched == m_keyWindow) &&
        view()->toolTip().isEmpty()) {
        // No title of the document's own under the pointer: the control's hint.
        auto *help = static_cast<QHelpEvent *>(event);
        if (m_showHint && !m_hint.isEmpty())
            QToolTip::showText(help->globalPos(), m_hint, view());
        else
            QToolTip::hideText();
        return true;
    }
    // The engine may create its focus widget between loads; a freshly polished child is the moment
    // to look for it, so that no keys are missed until the next Arm.
    if (watched == view() && event->type() == QEvent::ChildPolished) {
        QWidget *keys = view()->focusProxy();
        if (keys && keys != m_keyWindow) {
            m_keyWindow = keys;
            keys->installEventFilter(this);
        }
    }
    // A replaced key sent further down passes through this filter again. Without the flag it would
    // fire the handlers and be counted a second time.
    if (watched == m_keyWindow && !m_forwardingKey &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool down = event->type() == QEvent::KeyPress;
        // The handler works on this copy: 0 swallows the event, and any other new value replaces
        // the key, which the comparisons with ke->key() detect.
        int key = ke->key();
        if (down)
            Fire(&TProfDHTMLEdit2::OnKeyDown, key, ke->modifiers());
        else
            Fire(&TProfDHTMLEdit2::OnKeyUp, key, ke->modifiers());
        if (key == 0)
            return true;
        QString text = ke->text();
        if (key != ke->key()) {
            // The handler changed the key: its character goes with it.
            text.clear();
            // Qt's key codes in this range equal the ASCII characters, with letters in upper case.
            // A key changed to 0x42 therefore gives "b", or "B" with Shift, while a function key
            // lies outside the range and gets no text.
            if (key >= 0x20 && key <= 0x7E && !ke->text().isEmpty()) {
                const QChar c(key);
                text = (ke->modifiers() & Qt::ShiftModifier) ? c.toUpper() : c.toLower();
            }
        }
        // Control characters such as Backspace, and combinations with Ctrl or Alt, are commands
        // rather than text and fire no OnKeyPress.
        if (down && !text.isEmpty() && text.at(0).unicode() >= 0x20 &&
            !ke->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
            // The character as Unicode, whatever its code; the handler may
            // clear it (the key is kept from the document) or replace it.
            Fire(&TProfDHTMLEdit2::OnKeyPress, text);
            if (text.isEmpty())
                return true;
        }
        // Plain Enter in design mode is offered to the script first, with the paragraph settings.
        // If the script declines or the call fails, the key goes on to the engine.
        if (down && key == Qt::Key_Return && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            !m_browseRequest && !IsLoading()) {
            bool ok = false;
            const bool handled = Call(QStringLiteral("enter"),
                                      {{QStringLiteral("div"), UseDivOnCarriageReturn},
                                       {QStringLiteral("br"), UseBrOnCarriageReturn}},
                                      &ok)
                                     .toBool();
            // The script has already made the break; passing the key on would let the engine add
            // its own.
            if (ok && handled)
                return true;
        }
        // A character the document will report when it takes it.
        if (down && !text.isEmpty() && text.at(0).unicode() >= 0x20 &&
            !ke->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier))
            ++m_charactersTyped;
        // Also true when OnKeyPress changed only the text: "a" turned into "b" leaves the key as
        // it was, but the engine must still get the new character.
        if (key != ke->key() || text != ke->text()) {
            // The handler changed the key: the engine gets the new one instead.
            QKeyEvent replaced(event->type(), key, ke->modifiers(), text);
            m_forwardingKey = true;
            QCoreApplication::sendEvent(watched, &replaced);
            m_forwardingKey = false;
            return true;
        }
    }
    return TCustomProfDHTMLEdit::eventFilter(watched, event);
}

// ---- the document -----------------------------------------------------------

bool TProfDHTMLEdit2::BrowseMode() const { return m_browseRequest; }

// Asks the document for its actual mode, "on" meaning design and "off" browse. When the script
// gives neither, the requested mode is the answer.
bool TProfDHTMLEdit2::GetDocumentBrowseMode()
{
    bool ok = false;
    const QString mode = Call(QStringLiteral("document"), {}, &ok).toObject().value(QStringLiteral("designMode")).toString();
    if (mode == QLatin1String("on"))
        return false;
    if (mode == QLatin1String("off"))
        return true;
    return m_browseRequest;
}

void TProfDHTMLEdit2::SetBrowseMode(bool value)
{
    // The first document is still on its way, and the Arm call at its end will pass the recorded
    // mode on.
    if (m_loadKind == 1) {
        m_browseRequest = value;
        return;
    }
    // Compared with the document's own mode rather than the request, so a switch that did not take
    // effect can be tried again. A call during a load is dropped.
    if (IsLoading() || value == GetDocumentBrowseMode())
        return;
    m_browseRequest = value;
    if (Arm())
        Fire(&TProfDHTMLEdit2::OnSetBrowseMode);
}

bool TProfDHTMLEdit2::WriteDocumentSource(const QString &source)
{
    if (IsLoading())
        return false;
    m_writePurpose = WriteSource;
    const QByteArray html = source.toUtf8();
    // Capturing html by reference works because RunLoad runs the step before it returns.
    return RunLoad(KindWrite, [this, &html] {
        WriteWholeDocument(html);
        return true;
    });
}

bool TProfDHTMLEdit2::NewDocument()
{
    if (!IsInitialLoadDone() || IsLoading())
        return false;
    m_writePurpose = WriteNew;
    return RunLoad(KindWrite, [this] {
        WriteWholeDocument(EmptyDocument);
        return true;
    });
}

void TProfDHTMLEdit2::LoadURL(const QString &url)
{
    // fromUserInput also completes addresses typed without a scheme; input that yields no valid
    // URL is dropped without a signal.
    const QUrl u = QUrl::fromUserInput(url);
    if (u.isValid())
        NavigateTo(u);
}

// Gives a plain path for a local file, which SaveTo compares with its target, and an empty string
// for a document the control wrote itself.
QString TProfDHTMLEdit2::GetCurrentURL()
{
    const QUrl url = LoadedUrl();
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme() == DocumentScheme() || url.isEmpty())
        return QString();
    return url.toString();
}

QString TProfDHTMLEdit2::GetBaseURL()
{
    if (IsLoading())
        return EditorBusyText;
    bool ok = false;
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    if (!ok)
        return EditorErrorText;
    // No base element gives an empty string and one gives its address. With several there is no
    // single answer, so the error text is returned.
    const int count = d.value(QStringLiteral("baseCount")).toInt();
    if (count > 1)
        return EditorErrorText;
    return count == 1 ? d.value(QStringLiteral("baseHref")).toString() : QString();
}

void TProfDHTMLEdit2::SetBaseURL(const QString &url)
{
    if (IsLoading() || GetBaseURL() == url)
        return;
    bool ok = false;
    Call(QStringLiteral("setBaseUrl"), {{QStringLiteral("url"), url}}, &ok);
    if (ok)
        Fire(&TProfDHTMLEdit2::OnSetBaseURL);
}

QString TProfDHTMLEdit2::GetTitle()
{
    if (IsLoading())
        return EditorBusyText;
    bool ok = false;
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    return ok ? d.value(QStringLiteral("title")).toString() : EditorErrorText;
}

bool TProfDHTMLEdit2::IsDirty()
{
    bool ok = false;
    const bool dirty = Call(QStringLiteral("isDirty"), {}, &ok).toBool();
    return ok && dirty;
}

void TProfDHTMLEdit2::SetDirty(bool value) { Call(QStringLiteral("setDirty"), {{QStringLiteral("value"), value}}, nullptr); }

// Busy and error states come back as text in place of the source, so callers must compare with
// EditorBusyText and EditorErrorText before using the result.
QString TProfDHTMLEdit2::ReadRawSource()
{
    if (IsLoading())
        return EditorBusyText;
    bool ok = false;
    const QJsonValue v = Call(QStringLiteral("source"), {}, &ok);
    return ok ? v.toString() : EditorErrorText;
}

// With SourceCodePreservation the raw text is the basis and is only adjusted, so its own
// formatting survives. Otherwise the text is built anew from a snapshot of the document, and the
// raw text only supplies the prologue and head scripts.
QString TProfDHTMLEdit2::GetSource()
{
    if (IsLoading())
        return EditorBusyText;
    const QString raw = ReadRawSource();
    if (SourceCodePreservation) {
        if (raw == EditorErrorText || raw == EditorBusyText)
            return raw;
        const QString title = GetTitle();
        QString s = MovePrologueIntoBody(raw, raw);
        // A title that cannot be read does not cost the caller the source; the text is then
        // returned with the title it had.
        if (title != EditorErrorText && title != EditorBusyText)
            s = SyncTitle(s, title);
        return UnescapeHrefAmpersands(s);
    }
    bool ok = false;
    const QJsonObject snapshot = Call(QStringLiteral("dom"), {}, &ok).toObject();
    if (!ok)
        return EditorErrorText;
    const QString text = Serializer().SerializeDocument(snapshot);
    if (text == EditorErrorText || raw == EditorErrorText)
        return text;
    return CopyHeadScripts(AddPrologue(text, raw, DOCTYPE), raw);
}

QString TProfDHTMLEdit2::GetBodySource()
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
            // The result keeps both body tags; 7 is the length of the closing one. In
            // "<html><body>Hi</body></html>" b is 6 and e is 14, so 15 characters are taken:
            // "<body>Hi</body>".
            if (e >= 0)
                return MovePrologueIntoBody(s.mid(b, e + 7 - b), s);
            // With no closing body tag, the body runs to the closing html tag or, failing that, to
            // the end of the text.
            QString rest = s.mid(b);
            const qsizetype h = rest.indexOf(QLatin1String("</HTML>"), 0, Qt::CaseInsensitive);
            return h >= 0 ? rest.left(h) : rest;
        }
        // With no body tag at all, the frame is cut away step by step: "<HTML>", a line break,
        // "<HEAD></HEAD>", a line break and "Hi</HTML>" leave just "Hi".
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

QString TProfDHTMLEdit2::SaveTo(const QString &fullName, const QString &source)
{
    // 8-bit text when the system code page holds every character, else UTF-16
    // with its byte-order mark.
    QByteArray bytes;
    if (!IsAnsiRepresentableText(source, bytes)) {
        bytes = QByteArrayLiteral("\xFF\xFE");
        // size() counts 16-bit units, hence the doubling: two ordinary characters make 4 bytes
        // after the 2-byte mark, and a surrogate pair takes 4 bytes by itself.
        bytes.append(reinterpret_cast<const char *>(source.utf16()), source.size() * 2);
    }
    if (!WriteBinaryFile(fullName, bytes)) {
        LogError(Routine("SaveToFile"), QStringLiteral("Could not write \"%1\"").arg(fullName));
        return QString();
    }
    // Saving again to the file the document already belongs to skips the reload. Otherwise the
    // file is loaded after writing, and an empty result can then also mean that this reload
    // failed.
    if (GetCurrentURL() != fullName) {
        // The document now belongs to the file, so that relative references
        // resolve from its folder.
        m_writePurpose = WriteOwnFile;
        if (!RunLoad(KindWrite, [this, &fullName] { return LoadFileStep(fullName); }))
            return QString();
    }
    return fullName;
}

bool TProfDHTMLEdit2::SaveToFile(const QString &fileName)
{
    QString name = fileName;
    // One kind of separator, so that the tests below for a missing file name and for a bare name
    // see both ways of writing a path.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).fileName().isEmpty() || IsLoading())
        return false;
    const QString source = GetSource();
    // An empty document or an error text is refused before anything is written, so an existing
    // file keeps its content.
    if (IsEmptyEditorText(source) || source == EditorErrorText)
        return false;
    // A bare name such as "page.html" goes to the program's folder, not the current directory. The
    // name is appended directly, so ProgramFolder has to end with a separator.
    if (!name.contains(QLatin1Char('/')))
        name = Folders::ProgramFolder() + name;
    return !SaveTo(QFileInfo(name).absoluteFilePath(), source).isEmpty();
}

QString TProfDHTMLEdit2::SaveFileWithDialog(const QString &initialDir)
{
    if (IsLoading())
        return QString();
    QString name = Services().prompter->SaveFile(QString(), initialDir, HtmlFilter, QString());
    if (name.isEmpty())
        return QString();
    // "page" becomes "page.html", while "page.htm" keeps its suffix.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".html");
    // Read after the dialog has closed, so that the text saved is the one the document holds then.
    const QString source = GetSource();
    if (IsEmptyEditorText(source) || source == EditorErrorText)
        return QString();
    if (SaveTo(QFileInfo(name).absoluteFilePath(), source).isEmpty())
        return QString();
    return GetCurrentURL();
}

QString TProfDHTMLEdit2::OpenFileWithDialog(const QString &initialDir)
{
    if (IsLoading())
        return EditorBusyText;
    const QString name = Services().prompter->OpenFile(QString(), initialDir, HtmlFilter);
    if (name.isEmpty()) {
        // Read before the signal, since a handler of OnOpenDialogCancel may load something else.
        const QString current = GetCurrentURL();
        Fire(&TProfDHTMLEdit2::OnOpenDialogCancel);
        return current;
    }
    RunLoad(7, [this, &name] { return LoadFileStep(name); });
    return name;
}

int TProfDHTMLEdit2::FindText(const QString &text, bool matchCase)
{
    bool ok = false;
    const QJsonValue v =
        Call(QStringLiteral("findText"), {{QStringLiteral("text"), text}, {QStringLiteral("matchCase"), matchCase}}, &ok);
    // -1 stands both for a failed call and for an answer that is no number.
    return ok ? v.toInt(-1) : -1;
}

int TProfDHTMLEdit2::LineStartPosition(int line)
{
    bool ok = false;
    const QJsonValue v = Call(QStringLiteral("lineStart"), {{QStringLiteral("line"), line}}, &ok);
    return ok ? v.toInt(-1) : -1;
}

void TProfDHTMLEdit2::SelectFirstImage()
{
    if (IsLoading()) {
        QEventLoop loop;
        QTimer poll;
        // Polls every 10 ms instead of using m_loadWait, because a load started without RunLoad
        // has no loop to hook into. The wait is limited to m_timeout seconds, and the selection is
        // tried afterwards in either case.
        connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (!IsLoading())
                loop.quit();
        });
        QTimer::singleShot(int(std::lround(m_timeout * 1000)), &loop, &QEventLoop::quit);
        poll.start(10);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    Call(QStringLiteral("selectFirstImage"), {}, nullptr);
}

QString TProfDHTMLEdit2::GetDefaultCharset()
{
    if (IsLoading())
        return QString();
    return page()->settings()->defaultTextEncoding();
}

QString TProfDHTMLEdit2::GetCharset()
{
    bool ok = false;
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    // The charset of the document itself; GetDefaultCharset gives the engine's fallback setting
    // instead.
    return ok ? d.value(QStringLiteral("charset")).toString() : QString();
}

void TProfDHTMLEdit2::SetCharset(const QString &charset)
{
    // Documents we write carry their encoding; the setting serves files
    // that declare none.
    if (!IsLoading())
        page()->settings()->setDefaultTextEncoding(charset);
}

void TProfDHTMLEdit2::RemoveUnknownElements() { Call(QStringLiteral("removeUnknownElements"), {}, nullptr); }

void TProfDHTMLEdit2::SetScrollBars(bool value)
{
    m_scrollBars = value;
    SetScrollBarsShown(value);
}

void TProfDHTMLEdit2::SetShowBorders(bool value)
{
    if (value == m_showBorders)
        return;
    if (IsLoading()) {
        // Applied when the load completes.
        m_showBorders = value;
        return;
    }
    bool ok = false;
    Call(QStringLiteral("showBorders"), {{QStringLiteral("on"), value}}, &ok);
    // Stored only once the script has accepted it. Otherwise the comparison at the top would turn
    // a repeated attempt into a no-op.
    if (ok)
        m_showBorders = value;
}

void TProfDHTMLEdit2::SetFlatScrollBars(bool value)
{
    // Stored before anything else, whatever the script answers, because Arm passes this value to
    // the next document.
    m_flatScrollBars = value;
    // A load in progress applies it when it completes.
    if (IsLoading())
        return;
    Call(QStringLiteral("flatScrollBars"), {{QStringLiteral("on"), value}}, nullptr);
}

void TProfDHTMLEdit2::SetShowDetails(bool value)
{
    m_showDetails = value;
    // A load in progress applies it when it completes.
    if (IsLoading())
        return;
    bool ok = false;
    Call(QStringLiteral("showDetails"), {{QStringLiteral("on"), value}}, &ok);
}
