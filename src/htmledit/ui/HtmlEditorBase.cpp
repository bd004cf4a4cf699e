/*
 * Turns editing calls into named operations with JSON arguments for the page, which pass through
 * Call and are refused while a load is in progress. Questions about format, links and tables are
 * mostly answered from one snapshot, which GetEditorState holds for a short time so that a row of
 * them costs one call to the page. Changes go out through Exec or through operations of their own,
 * and count as done only when the call succeeded and the page answered true. For spelling, the
 * page's word list is cached and the marks are drawn on a layer over the view. Notify drops both
 * when the text changes, before it fires OnChange.
 */
#include "htmledit/ui/HtmlEditorBase.h"
#include "htmledit/HtmlEditRoutines.h"
#include "htmledit/ui/ImagePropertiesDialog.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "shared/GeneralRoutines.h"
#include <QFileInfo>
#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <cmath>
#include <memory>
#include "platform/ProgramServices.h"

// A transparent layer over the view that draws the spelling marks.
class SpellMarkOverlay : public QWidget {
public:
    explicit SpellMarkOverlay(QWidget *parent) : QWidget(parent)
    {
        // The layer covers the view, so it must let the mouse through and take no focus; otherwise
        // clicks and keys would stop at it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    // In the layer's own coordinates. The entry at an index here belongs to the text range at the
    // same index in ranges, so both lists must grow and be cleared together.
    QList<QRect> marks;
    // The text range of each rectangle.
    QList<QPair<int, int>> ranges;
    // The text ranges marked, each once, in the order marked.
    QList<QPair<int, int>> words;

protected:
    // Draws a zigzag along the bottom of each rectangle in steps of two pixels, up on even steps
    // and down on odd ones. With left 10 and right 15 the points are 10, 12 (two pixels up), 14
    // (down) and 16 (up), so the last step may pass the right edge slightly.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::red, 1));
        for (const QRect &r : marks) {
            QPainterPath wave;
            const int y = r.bottom();
            wave.moveTo(r.left(), y);
            for (int x = r.left(), k = 0; x < r.right(); x += 2, ++k)
                wave.lineTo(x + 2, y + ((k % 2) ? 0 : -2));
            p.drawPath(wave);
        }
    }
};


namespace {
// The position in this list is the alignment number that GetAlignment returns and SetAlignment
// takes, so the order must not change.
const char *const AlignmentNames[] = {"justifyNone", "justifyLeft", "justifyCenter", "justifyRight", "justifyFull"};
}

HtmlEditorBase::HtmlEditorBase(QWidget *parent) : HtmlEngineHost(parent) {}

HtmlEditorBase::~HtmlEditorBase() = default;

void HtmlEditorBase::LogHandlerError(const std::exception &e) { LogError(Routine("TCustomProfDHTMLEdit"), e); }

// The one way from this class to the page. While loading it answers a null value with ok false and
// does not reach the page. The last argument tells CallScript that the call comes from within a
// change handler or a QuietChanges scope.
QJsonValue HtmlEditorBase::Call(const QString &op, const QJsonObject &args, bool *ok)
{
    if (IsLoading()) {
        if (ok)
            *ok = false;
        return QJsonValue();
    }
    return CallScript(op, args, ok, m_inChangeHandler || m_quietDepth > 0);
}

HtmlEditorBase::QuietChanges::QuietChanges(HtmlEditorBase &editor)
    : m_editor(editor), m_changesBefore(editor.PageChanges())
{
    // A depth and not a flag, so that scopes may be nested: the calls stay quiet until the
    // outermost one ends.
    ++m_editor.m_quietDepth;
}

HtmlEditorBase::QuietChanges::~QuietChanges()
{
    --m_editor.m_quietDepth;
    // The words may have moved; the marks are the live check's to redraw.
    if (m_editor.PageChanges() != m_changesBefore)
        m_editor.ClearWordCache();
}

// Gives -1 for a failed call and also for an answer that is not a whole number, so callers need
// just one test.
int HtmlEditorBase::CallInt(const QString &op)
{
    bool ok = false;
    const int v = Call(op, {}, &ok).toInt(-1);
    return ok ? v : -1;
}

// For callers that return text and must tell a busy control from a failed call. The failure text
// is written only when the result is false.
bool HtmlEditorBase::CallObject(const QString &op, QJsonObject &answer, QString &failure)
{
    if (IsLoading()) {
        failure = EditorBusyText;
        return false;
    }
    bool ok = false;
    answer = Call(op, {}, &ok).toObject();
    if (!ok)
        failure = EditorErrorText;
    return ok;
}

bool HtmlEditorBase::Exec(const QString &name, const QJsonValue &value)
{
    QJsonObject args{{QStringLiteral("name"), name}};
    // Null and undefined mean a command without a value. An empty string is a value and is sent;
    // SetFontColor relies on that to take a colour away.
    if (!value.isUndefined() && !value.isNull())
        args.insert(QStringLiteral("value"), value);
    bool ok = false;
    const QJsonValue r = Call(QStringLiteral("exec"), args, &ok);
    // Both are needed: ok says that the call went through, the answer says whether the page
    // carried out the command.
    return ok && r.toBool();
}

bool HtmlEditorBase::Enabled(const char *name)
{
    const HtmlEditorState s = GetEditorState();
    return s.valid && s.Enabled(name);
}

bool HtmlEditorBase::StateOn(const char *name)
{
    const HtmlEditorState s = GetEditorState();
    return s.valid && s.State(name);
}

// The held snapshot is reused as long as the page's change counter stands where it stood, no load
// is running and control has not yet returned to the event loop. An update of many buttons in one
// go thus asks the page once.
HtmlEditorState HtmlEditorBase::GetEditorState()
{
    if (m_lastStateHeld && m_lastStateAt == PageChanges() && !IsLoading())
        return m_lastState;
    HtmlEditorState s;
    bool ok = false;
    // An event of the page during the call leaves the answer unheld.
    const quint64 changes = PageChanges();
    const QJsonObject o = Call(QStringLiteral("snapshot"), {}, &ok).toObject();
    // The state returned here has valid unset, and the Can and Is methods turn that into false.
    // The held snapshot is not replaced.
    if (!ok)
        return s;
    s.valid = true;
    s.enabled = o.value(QStringLiteral("enabled")).toObject();
    s.state = o.value(QStringLiteral("state")).toObject();
    s.fontName = o.value(QStringLiteral("fontName")).toString();
    s.fontSize = o.value(QStringLiteral("fontSize")).toString();
    s.fontPoints = o.value(QStringLiteral("fontPoints")).toDouble();
    s.foreColor = o.value(QStringLiteral("foreColor")).toString();
    s.formatBlock = o.value(QStringLiteral("formatBlock")).toString();
    s.selectionType = o.value(QStringLiteral("selectionType")).toString();
    s.selectedTag = o.value(QStringLiteral("selectedTag")).toString();
    s.imageSelected = o.value(QStringLiteral("imageSelected")).toBool();
    s.inTableCell = o.value(QStringLiteral("inTableCell")).toBool();
    s.tableSelected = o.value(QStringLiteral("tableSelected")).toBool();
    const QJsonValue link = o.value(QStringLiteral("link"));
    // The page sends an object only when there is a link; for anything else the address and target
    // below come out empty.
    s.hasLink = link.isObject();
    s.linkHref = link.toObject().value(QStringLiteral("href")).toString();
    s.linkTarget = link.toObject().value(QStringLiteral("target")).toString();
    s.designMode = o.value(QStringLiteral("designMode")).toBool();
    m_lastState = s;
    // Stores the counter read before the call. If it was 7 then and an event raised it to 8
    // meanwhile, the next comparison fails and the page is asked again.
    m_lastStateAt = changes;
    // When a snapshot is replaced while still held, the reset queued for the first one is still
    // pending and will serve for this one too, so no second is posted.
    if (!m_lastStateHeld) {
        m_lastStateHeld = true;
        // Whatever the user or the page does next comes through the event loop.
        QMetaObject::invokeMethod(this, [this] { m_lastStateHeld = false; }, Qt::QueuedConnection);
    }
    return s;
}

// ---- undo, clipboard, selection ---------------------------------------------

bool HtmlEditorBase::CanUndo() { return Enabled("undo"); }
bool HtmlEditorBase::Undo() { return Exec(QStringLiteral("undo")); }
bool HtmlEditorBase::CanRedo() { return Enabled("redo"); }
bool HtmlEditorBase::Redo() { return Exec(QStringLiteral("redo")); }
bool HtmlEditorBase::SelectAll() { return Exec(QStringLiteral("selectAll")); }
bool HtmlEditorBase::CanCut() { return Enabled("cut"); }
// Asks for the state first, as Paste and Delete do; Undo, Redo and Copy send their command
// directly and leave the decision to the page.
bool HtmlEditorBase::Cut() { return CanCut() && Exec(QStringLiteral("cut")); }
bool HtmlEditorBase::CanCopy() { return Enabled("copy"); }
bool HtmlEditorBase::Copy() { return Exec(QStringLiteral("copy")); }
bool HtmlEditorBase::CanPaste() { return Enabled("paste"); }
bool HtmlEditorBase::Paste() { return CanPaste() && Exec(QStringLiteral("paste")); }
bool HtmlEditorBase::CanDelete() { return Enabled("delete"); }
bool HtmlEditorBase::Delete() { return CanDelete() && Exec(QStringLiteral("delete")); }

// ---- character format -------------------------------------------------------

bool HtmlEditorBase::CanBold(bool)
{
    const HtmlEditorState s = GetEditorState();
    if (!s.valid || !s.Enabled("bold"))
        return false;
    // Headings are bold already.
    const int index = BlockFormatNames().indexOf(BlockFormatNameOfTag(s.formatBlock));
    // Depends on the order of BlockFormatNames, where entries 3 to 8 are the headings. A name that
    // is not in the list gives -1 and leaves bold allowed.
    return !(index >= 3 && index <= 8);
}

bool HtmlEditorBase::CanItalic(bool)
{
    const HtmlEditorState s = GetEditorState();
    if (!s.valid || !s.Enabled("italic"))
        return false;
    // Entry 2 of the format list is the one block format in which italic is refused, so this too
    // depends on the order of that list.
    return BlockFormatNameOfTag(s.formatBlock) != BlockFormatNames().at(2);
}

bool HtmlEditorBase::CanUnderline(bool) { return Enabled("underline"); }

// The engine reports a state as on only when the whole selection has it; a
// partly formatted selection reads as off.
bool HtmlEditorBase::IsBold() { return StateOn("bold"); }

bool HtmlEditorBase::IsItalic() { return StateOn("italic"); }

bool HtmlEditorBase::IsUnderline() { return StateOn("underline"); }

bool HtmlEditorBase::Bold(bool) { return Exec(QStringLiteral("bold")); }
bool HtmlEditorBase::Italic(bool) { return Exec(QStringLiteral("italic")); }
bool HtmlEditorBase::Underline(bool) { return Exec(QStringLiteral("underline")); }

bool HtmlEditorBase::CanSetFontName() { return Enabled("fontName"); }

QString HtmlEditorBase::GetFontName()
{
    const HtmlEditorState s = GetEditorState();
    return s.valid ? s.fontName : QString();
}

bool HtmlEditorBase::SetFontName(const QString &name) { return Exec(QStringLiteral("fontName"), name); }

bool HtmlEditorBase::CanSetFontSize() { return Enabled("fontSize"); }

int HtmlEditorBase::GetFontSize()
{
    const HtmlEditorState s = GetEditorState();
    bool ok = false;
    // The page reports the size as text. "3" gives 3, while an empty text or one that is not a
    // whole number gives 0.
    const int size = s.fontSize.toInt(&ok);
    return s.valid && ok ? size : 0;
}

bool HtmlEditorBase::SetFontSize(int size)
{
    return Exec(QStringLiteral("fontSize"), QString::number(qint8(size)));
}

bool HtmlEditorBase::CanSetFontColor() { return Enabled("foreColor"); }

int HtmlEditorBase::GetFontColor()
{
    const HtmlEditorState s = GetEditorState();
    return s.valid ? EngineColorToColor(s.foreColor) : clNone;
}

bool HtmlEditorBase::SetFontColor(int color)
{
    // Neither value names a real colour, so the command gets an empty one instead of a converted
    // number.
    if (color == clNone || color == clDefault)
        return Exec(QStringLiteral("foreColor"), QString());
    return Exec(QStringLiteral("foreColor"), ColorToHtmlColor(color));
}

// ---- paragraph format -------------------------------------------------------

namespace {
// Shared test for left, centre and right: the command must be enabled, and a horizontal rule must
// not be what is selected as an object.
bool NotOnRule(const HtmlEditorState &s, const char *command)
{
    return s.valid && s.Enabled(command) && !(s.selectionType == QLatin1String("Control") && s.selectedTag == QLatin1String("hr"));
}
}

bool HtmlEditorBase::CanAlignLeft() { return NotOnRule(GetEditorState(), "justifyLeft"); }
bool HtmlEditorBase::CanAlignCenter() { return NotOnRule(GetEditorState(), "justifyCenter"); }
bool HtmlEditorBase::CanAlignRight() { return NotOnRule(GetEditorState(), "justifyRight"); }

bool HtmlEditorBase::CanJustifyFull()
{
    const HtmlEditorState s = GetEditorState();
    if (!s.valid || !s.Enabled("justifyFull"))
        return false;
    // Stricter than the other three alignments: a table selected as an object is refused as well
    // as a rule.
    return !(s.selectionType == QLatin1String("Control") &&
             (s.selectedTag == QLatin1String("table") || s.selectedTag == QLatin1String("hr")));
}

int HtmlEditorBase::GetAlignment()
{
    const HtmlEditorState s = GetEditorState();
    if (!s.valid)
        return 0;
    // The first state that is on wins, in the order of the list. 0 also stands for no state being
    // on and for a state that could not be read.
    for (int i = 0; i < 5; ++i)
        if (s.State(AlignmentNames[i]))
            return i;
    return 0;
}

bool HtmlEditorBase::SetAlignment(int index)
{
    // Keeps the read of AlignmentNames within its five entries.
    if (index < 0 || index > 4)
        return false;
    return Exec(QLatin1String(AlignmentNames[index]));
}

bool HtmlEditorBase::CanIndent() { return Enabled("indent"); }
bool HtmlEditorBase::Indent() { return Exec(QStringLiteral("indent")); }
bool HtmlEditorBase::CanOutdent() { return Enabled("outdent"); }
bool HtmlEditorBase::Outdent() { return Exec(QStringLiteral("outdent")); }
bool HtmlEditorBase::CanInsertUnorderedList() { return Enabled("insertUnorderedList"); }
bool HtmlEditorBase::CanInsertOrderedList() { return Enabled("insertOrderedList"); }

bool HtmlEditorBase::IsUnorderedList() { return StateOn("insertUnorderedList"); }

bool HtmlEditorBase::IsOrderedList() { return StateOn("insertOrderedList"); }

bool HtmlEditorBase::InsertUnorderedList() { return Exec(QStringLiteral("insertUnorderedList")); }
bool HtmlEditorBase::InsertOrderedList() { return Exec(QStringLiteral("insertOrderedList")); }

QString HtmlEditorBase::GetBlockFormat()
{
    // Loading is tested first because an invalid state alone does not tell a busy control from a
    // failed call.
    if (IsLoading())
        return EditorBusyText;
    const HtmlEditorState s = GetEditorState();
    if (!s.valid)
        return EditorErrorText;
    return BlockFormatNameOfTag(s.formatBlock);
}

// The list is filled once, the first time the control is ready, and is served from then on even
// during a later load. Until then the result is false and the caller's list stays as it was.
bool HtmlEditorBase::GetBlockFormats(QStringList &list)
{
    if (m_blockFormats.isEmpty() && IsReady())
        m_blockFormats = BlockFormatNames();
    if (m_blockFormats.isEmpty())
        return false;
    list = m_blockFormats;
    return true;
}

bool HtmlEditorBase::IsNormalBlockFormat()
{
    QStringList names;
    // As long as the format names are not available, the block counts as normal.
    if (!GetBlockFormats(names))
        return true;
    return GetBlockFormat() == names.at(0);
}

// ---- links, images, lines ---------------------------------------------------

bool HtmlEditorBase::CanInsertLink()
{
    const HtmlEditorState s = GetEditorState();
    if (!s.valid)
        return false;
    // Outside design mode the command's own state decides alone; the rules for tables and for an
    // empty selection below hold in design mode only.
    if (!s.designMode)
        return s.Enabled("createLink");
    if (s.Enabled("createLink"))
        return !s.tableSelected;
    // With the command disabled, a link may still be inserted when nothing is selected.
    return s.selectionType == QLatin1String("None");
}

bool HtmlEditorBase::GetLink(QString &url, QString &target)
{
    // Cleared before any test, so a false result leaves both texts empty and not with values from
    // an earlier call.
    url.clear();
    target.clear();
    const HtmlEditorState s = GetEditorState();
    if (!s.valid || !s.hasLink)
        return false;
    // The address is handed out in the form UrlToFilePath gives it, and this is also what the
    // hyperlink dialog shows.
    url = UrlToFilePath(s.linkHref, UseBackSlashAsPathDelimiter);
    target = s.linkTarget;
    return true;
}

bool HtmlEditorBase::ShowHyperlinkDialog()
{
    if (!CanInsertLink())
        return false;
    QString url, target;
    // The result is not needed: without a link both texts are empty and the dialog starts blank.
    GetLink(url, target);
    if (!Services().prompter->InputQuery(QStringLiteral("Hyperlink"), QStringLiteral("URL:"), url))
        return false;
    // Emptying the address and confirming removes the link, whereas cancelling has already
    // returned above and changes nothing.
    if (url.trimmed().isEmpty())
        return Exec(QStringLiteral("unlink"));
    // The target read from the existing link is passed on, so editing the address does not lose
    // it.
    return CreateLink(url.trimmed(), target);
}

bool HtmlEditorBase::CanCreateLink()
{
    const HtmlEditorState s = GetEditorState();
    return s.valid && s.Enabled("createLink") && !s.tableSelected;
}

bool HtmlEditorBase::CreateLink(const QString &url, const QString &target)
{
    if (!CanCreateLink())
        return false;
    bool ok = false;
    const QJsonValue r = Call(QStringLiteral("createLink"),
                              {{QStringLiteral("url"), url}, {QStringLiteral("target"), target}}, &ok);
    return ok && r.toBool();
}

bool HtmlEditorBase::CanInsertImage() { return Enabled("insertImage"); }

bool HtmlEditorBase::IsImageSelected()
{
    const HtmlEditorState s = GetEditorState();
    return s.valid && s.imageSelected;
}

bool HtmlEditorBase::InsertImage(const QString &url) { return Exec(QStringLiteral("insertImage"), url); }

bool HtmlEditorBase::ShowImageDialog()
{
    if (!CanInsertImage())
        return false;
    // With an image selected the dialog edits it; otherwise it inserts one.
    bool ok = false;
    const QJsonValue current = Call(QStringLiteral("imageProps"), {}, &ok);
    // Settled before the dialog opens and used again after it, so the answer is written back the
    // same way it was read. A failed call counts as no image selected.
    const bool editing = ok && current.isObject();
    ImageProperties props;
    if (editing) {
        const QJsonObject o = current.toObject();
        props = {o.value(QStringLiteral("src")).toString(),    o.value(QStringLiteral("alt")).toString(),
                 o.value(QStringLiteral("align")).toString(),  o.value(QStringLiteral("border")).toString(),
                 o.value(QStringLiteral("hspace")).toString(), o.value(QStringLiteral("vspace")).toString()};
    }
    ImagePropertiesDialog dlg(this);
    dlg.SetProperties(props);
    if (dlg.exec() != mrOK)
        return false;
    props = dlg.Properties();
    if (editing) {
        const QJsonObject args{{QStringLiteral("src"), props.Source},       {QStringLiteral("alt"), props.AltText},
                               {QStringLiteral("align"), props.Alignment},  {QStringLiteral("border"), props.Border},
                               {QStringLiteral("hspace"), props.HSpace},    {QStringLiteral("vspace"), props.VSpace}};
        const bool changed = Call(QStringLiteral("setImageProps"), args, &ok).toBool();
        return ok && changed;
    }
    // Each value is escaped, so a quotation mark in a file name or in the alternative text cannot
    // end the attribute early.
    QString html = QStringLiteral("<img src=\"") + props.Source.toHtmlEscaped() + QLatin1Char('"');
    const QPair<const char *, QString> attrs[] = {{"alt", props.AltText},     {"align", props.Alignment},
                                                  {"border", props.Border},   {"hspace", props.HSpace},
                                                  {"vspace", props.VSpace}};
    // Only the source is written in every case. With a border of "0" and the other fields empty,
    // the element gets a source and a border attribute and nothing else.
    for (const auto &a : attrs)
        if (!a.second.isEmpty())
            html += QLatin1Char(' ') + QString::fromLatin1(a.first) + QStringLiteral("=\"") + a.second.toHtmlEscaped() +
                    QLatin1Char('"');
    return PasteHTML(html + QLatin1Char('>'));
}

bool HtmlEditorBase::CanInsertHorizontalLine() { return Enabled("insertHorizontalRule"); }

bool HtmlEditorBase::InsertHorizontalLine(const QString &id)
{
    return Exec(QStringLiteral("insertHorizontalRule"), id);
}

// ---- document background ----------------------------------------------------

int HtmlEditorBase::GetBackgroundColor()
{
    bool ok = false;
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    if (!ok)
        return clNone;
    // A colour text that cannot be converted ends in clNone, the same answer as for a failed call,
    // so callers need not handle the exception.
    try {
        return HtmlColorToColor(d.value(QStringLiteral("bgColor")).toString());
    } catch (const EConvertError &) {
        return clNone;
    }
}

void HtmlEditorBase::SetBackgroundColor(int color)
{
    // An empty value stands for no colour of its own, as in SetFontColor.
    const QString value = (color == clNone || color == clDefault) ? QString() : ColorToHtmlColor(color);
    Call(QStringLiteral("setBgColor"), {{QStringLiteral("value"), value}}, nullptr);
}

QString HtmlEditorBase::GetBackgroundImage()
{
    bool ok = false;
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    return ok ? d.value(QStringLiteral("background")).toString() : QString();
}

void HtmlEditorBase::SetBackgroundImage(const QString &url)
{
    Call(QStringLiteral("setBackground"), {{QStringLiteral("url"), url}}, nullptr);
}

// ---- table state ------------------------------------------------------------

bool HtmlEditorBase::IsInTableCell()
{
    const HtmlEditorState s = GetEditorState();
    return s.valid && s.inTableCell;
}

bool HtmlEditorBase::IsTableSelected()
{
    const HtmlEditorState s = GetEditorState();
    return s.valid && s.tableSelected;
}

// ---- redraw, focus, loads ---------------------------------------------------

void HtmlEditorBase::BeginUpdate()
{
    // Only the outermost call switches painting off; nested calls just raise the count. Each call
    // needs its EndUpdate, or the view stays frozen.
    if (m_updateCount == 0)
        view()->setUpdatesEnabled(false);
    ++m_updateCount;
}

// Returns the levels still open. Painting resumes when the count reaches 0, and a call with
// nothing open changes nothing, which StartTimeoutRecovery can rely on.
int HtmlEditorBase::EndUpdate()
{
    if (m_updateCount > 0) {
        --m_updateCount;
        if (m_updateCount == 0) {
            view()->setUpdatesEnabled(true);
            if (isVisible())
                view()->update();
        }
    }
    return m_updateCount;
}

QWidget *HtmlEditorBase::GetDocumentWindow()
{
    if (IsLoading())
        return nullptr;
    // A view may pass its focus to an inner widget; that widget is then the one to which keys go,
    // so it is preferred to the view itself.
    return view()->focusProxy() ? view()->focusProxy() : view();
}

// Looks at the control, the view and the view's focus proxy, because the focus may rest on any of
// the three while the user is in the document.
bool HtmlEditorBase::Focused()
{
    if (hasFocus() || view()->hasFocus())
        return true;
    QWidget *proxy = view()->focusProxy();
    return proxy && proxy->hasFocus();
}

void HtmlEditorBase::SetTimeout(double seconds)
{
    // Zero and negative values are ignored and the former limit stays, so a wait cannot be set to
    // end at once.
    if (seconds > 0)
        m_timeout = seconds;
}

bool HtmlEditorBase::LoadFromFile(const QString &fileName)
{
    if (IsLoading())
        return false;
    QString name = fileName;
    // Must come before the test for a folder: a name such as "sub\a.htm" would otherwise look like
    // a bare file name.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A bare name is looked for in the program's folder. The two parts are joined without a
    // separator, so the folder has to end with one.
    if (!name.contains(QLatin1Char('/')))
        name = Folders::ProgramFolder() + name;
    if (!QFileInfo(name).isFile())
        return false;
    // The view is frozen during the load. All refusals come before this line, so no early return
    // can leave the count raised.
    BeginUpdate();
    const bool result = RunLoad(4, [this, name] { return LoadFileStep(name); });
    EndUpdate();
    return result;
}

void HtmlEditorBase::StartTimeoutRecovery()
{
    // Gives back one level of BeginUpdate before the recovery load starts, so that the view is not
    // held frozen by that level.
    EndUpdate();
    RunLoad(2, [this] { return RecoverFromTimeout(); });
}

void HtmlEditorBase::DisplayChanged()
{
    // Changes of the display during a load are not reported.
    if (LoadKind() != 0)
        return;
    Fire(&HtmlEditorBase::OnDisplayChanged);
}

void HtmlEditorBase::Notify()
{
    // Words moved: the word list and the marks no longer fit the text.
    ClearWordCache();
    if (m_marks && !m_marks->words.isEmpty())
        ClearSpellingMarks();
    // A change made by an OnChange handler ends here and does not fire the event again, which
    // would recurse. The word list and the marks have been dropped by then, since they are out of
    // date in that case too.
    if (m_inChangeHandler)
        return;
    // Also read by Call, which passes it on with each call a handler makes.
    m_inChangeHandler = true;
    Fire(&HtmlEditorBase::OnChange);
    m_inChangeHandler = false;
}

bool HtmlEditorBase::ShowEditorContextMenu(int x, int y)
{
    if (IsLoading())
        return false;
    const HtmlEditorState s = GetEditorState();
    if (!s.valid)
        return false;
    QMenu menu(this);
    // An entry without text stands for a separator. The command serves both to look up the enabled
    // state and to run the entry.
    struct Item {
        const char *text;
        const char *command;
    };
    static const Item items[] = {{"Undo", "undo"}, {"Redo", "redo"},   {nullptr, nullptr},
                                 {"Cut", "cut"},   {"Copy", "copy"},   {"Paste", "paste"},
                                 {"Delete", "delete"}, {nullptr, nullptr}, {"Select All", "selectAll"}};
    for (const Item &item : items) {
        if (!item.text) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(QString::fromLatin1(item.text));
        // The command travels with the action, so the entry chosen can be run without comparing
        // captions.
        action->setData(QString::fromLatin1(item.command));
        action->setEnabled(s.Enabled(item.command));
    }
    // The position is given in this control's coordinates and the menu wants those of the screen.
    // The call returns when the menu closes, with null if nothing was chosen.
    QAction *chosen = menu.exec(mapToGlobal(QPoint(x, y)));
    if (chosen)
        Exec(chosen->data().toString());
    // True means that the menu was shown, not that a command was chosen or succeeded.
    return true;
}

bool HtmlEditorBase::Print(const QString &, const QString &, const QByteArray &, bool prompt, QPrinter *printer)
{
    if (IsLoading())
        return false;
    QPrinter defaultPrinter;
    // The caller's printer is used when there is one, and the dialog then changes the settings of
    // that same object.
    QPrinter *target = printer ? printer : &defaultPrinter;
    if (prompt) {
        QPrintDialog dialog(target, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    bool finished = false;
    const bool success = WaitForEngine([&](std::function<void(bool)> done) { engine()->Print(target, done); }, finished);
    // Only a wait that ran out is logged. An engine that answers with a failure returns false
    // without an entry here.
    if (!finished)
        Log(Routine("Print"), QStringLiteral("ERROR: printing did not finish"));
    return success;
}

bool HtmlEditorBase::PrintToPdf(const QString &fileName, const QPageLayout &layout)
{
    bool finished = false;
    return WaitForEngine([&](std::function<void(bool)> done) { engine()->PrintToPdf(fileName, layout, done); },
                         finished);
}

// Makes an asynchronous engine call look synchronous: it starts the work, then runs a local event
// loop until the answer or the time limit. On the limit both finished and the result are false,
// which lets the caller tell it from a reported failure.
bool HtmlEditorBase::WaitForEngine(const std::function<void(std::function<void(bool)>)> &start, bool &finished)
{
    bool success = false;
    finished = false;
    QEventLoop loop;
    // The limit is kept in seconds: 2.5 becomes 2500 milliseconds. With the loop as its context,
    // the timer cannot fire into a loop that is gone.
    QTimer::singleShot(int(m_timeout * 1000), &loop, &QEventLoop::quit);
    // The answer may come after the wait has given up: it must not reach
    // this frame's variables then.
    auto alive = std::make_shared<bool>(true);
    // The flag is captured by value, so the callback shares its ownership and can still read it
    // after this method has returned; everything else is captured by reference.
    start([&, alive](bool ok) {
        if (!*alive)
            return;
        finished = true;
        success = ok;
        loop.quit();
    });
    // The engine may answer within start itself. Quitting a loop that does not run yet has no
    // effect, so waiting then would last until the time limit.
    if (!finished)
        ExecWait(loop);
    *alive = false;
    return success;
}

// ---- source serialisation, selection and text ------------------------------------

HtmlSerializer HtmlEditorBase::Serializer()
{
    HtmlSerializer s;
    s.Options = SourceCodeOptions;
    s.TagsSubstitution = TagsSubstitution;
    bool ok = false;
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    // A base address is taken only when the document has exactly one; with none or several the
    // serializer keeps its default.
    if (ok && d.value(QStringLiteral("baseCount")).toInt() == 1)
        s.BaseUrl = d.value(QStringLiteral("baseHref")).toString();
    return s;
}

namespace {
// Expects single line feeds, as the callers get them from the page. A text that already has CR LF
// would end up with two carriage returns.
QString WithCrLf(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}
} // namespace

QString HtmlEditorBase::GetSelectedText()
{
    if (IsLoading())
        return EditorBusyText;
    bool ok = false;
    const QString text = Call(QStringLiteral("selectedText"), {}, &ok).toString();
    return ok ? WithCrLf(text) : EditorErrorText;
}

void HtmlEditorBase::SetSelectedText(const QString &text)
{
    bool ok = false;
    Call(QStringLiteral("setSelectedText"), {{QStringLiteral("text"), text}}, &ok);
}

int HtmlEditorBase::GetSelStart() { return CallInt(QStringLiteral("selStart")); }

void HtmlEditorBase::SetSelStart(int position)
{
    bool ok = false;
    // A negative position is raised to the start of the text.
    Call(QStringLiteral("setSelStart"), {{QStringLiteral("pos"), position < 0 ? 0 : position}}, &ok);
}

int HtmlEditorBase::GetSelLength() { return CallInt(QStringLiteral("selLength")); }

void HtmlEditorBase::SetSelLength(int length)
{
    bool ok = false;
    Call(QStringLiteral("setSelLength"), {{QStringLiteral("len"), length}}, &ok);
}

// Hands out the text as the page gives it, without the changes to line ends that GetBodyText makes
// and which would shift character positions.
bool HtmlEditorBase::GetTextByCharacter(QString &text)
{
    bool ok = false;
    const QJsonValue v = Call(QStringLiteral("bodyText"), {}, &ok);
    text = ok ? v.toString() : QString();
    return ok;
}

QString HtmlEditorBase::GetBodyText()
{
    if (IsLoading())
        return EditorBusyText;
    bool ok = false;
    const QJsonValue v = Call(QStringLiteral("bodyText"), {}, &ok);
    if (!ok)
        return EditorErrorText;
    QString text = WithCrLf(v.toString());
    // With neither option set, each line end is doubled: "a", line feed, "b" comes out with an
    // empty line between the two.
    if (!UseDivOnCarriageReturn && !UseBrOnCarriageReturn)
        text.replace(QLatin1String("\r\n"), QLatin1String("\r\n\r\n"));
    return text;
}

void HtmlEditorBase::SetBodyText(const QString &text)
{
    bool ok = false;
    QString t = text;
    // The page gets single line feeds, the counterpart of WithCrLf on the way out.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Call(QStringLiteral("setBodyText"), {{QStringLiteral("text"), t}}, &ok);
}

// The page answers in one of three forms: nothing selected gives an empty text, plain text is only
// encoded, and a node is run through the serializer. Busy and error texts come back in place of
// the source.
QString HtmlEditorBase::GetSelectionSource()
{
    QJsonObject o;
    QString failure;
    if (!CallObject(QStringLiteral("selectionDom"), o, failure))
        return failure;
    const QString type = o.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("None"))
        return QString();
    const HtmlSerializer s = Serializer();
    if (o.contains(QStringLiteral("text")))
        return s.EncodeText(o.value(QStringLiteral("text")).toString());
    QSet<qint64> visited;
    QString out = s.SerializeNode(o.value(QStringLiteral("node")).toObject(), 0, visited);
    // The page had to put a span around the selection to send it as one node; that span is not
    // part of the selection and is cut off again.
    if (o.value(QStringLiteral("wrapped")).toBool()) {
        // The longer form has to be tried first, since the short one matches it too and would
        // leave the line break and the indent behind. Its 10 characters are 6 for the tag, 2 for
        // CR LF and 2 spaces. At the end it is 7 and 2, so 9.
        if (out.startsWith(QLatin1String("<span>\r\n  "), Qt::CaseInsensitive))
            out.remove(0, 10);
        else if (out.startsWith(QLatin1String("<span>"), Qt::CaseInsensitive))
            out.remove(0, 6);
        if (out.endsWith(QLatin1String("\r\n</span>"), Qt::CaseInsensitive))
            out.chop(9);
        else if (out.endsWith(QLatin1String("</span>"), Qt::CaseInsensitive))
            out.chop(7);
    }
    return out;
}

bool HtmlEditorBase::CanPasteHTML()
{
    bool ok = false;
    // Asks the page afresh and does not use the held snapshot.
    const QJsonObject d = Call(QStringLiteral("document"), {}, &ok).toObject();
    return ok && d.value(QStringLiteral("designMode")).toString() == QLatin1String("on");
}

bool HtmlEditorBase::PasteHTML(const QString &html)
{
    bool ok = false;
    const bool done = Call(QStringLiteral("pasteHtml"), {{QStringLiteral("html"), html}}, &ok).toBool();
    return ok && done;
}

bool HtmlEditorBase::InsertHtmlSnippet(const QString &html)
{
    bool ok = false;
    // The same operation serves InsertTextSnippet; the name of the argument, html or text, tells
    // the page how to take the content.
    const bool done = Call(QStringLiteral("insertSnippet"), {{QStringLiteral("html"), html}}, &ok).toBool();
    return ok && done;
}

bool HtmlEditorBase::InsertTextSnippet(const QString &text)
{
    bool ok = false;
    const bool done = Call(QStringLiteral("insertSnippet"), {{QStringLiteral("text"), text}}, &ok).toBool();
    return ok && done;
}

QString HtmlEditorBase::GetSelectedElementTag()
{
    QJsonObject o;
    QString failure;
    if (!CallObject(QStringLiteral("selectedElement"), o, failure))
        return failure;
    const QString tag = o.value(QStringLiteral("tag")).toString();
    // Lower case applies only if the option is set and the source is not being preserved;
    // otherwise the tag is returned as the page names it.
    return (SourceCodeOptions & SourceOption(LowercaseElementNames)) && !SourceCodePreservation ? tag.toLower() : tag;
}

QString HtmlEditorBase::GetSelectedElementSource()
{
    QJsonObject o;
    QString failure;
    if (!CallObject(QStringLiteral("selectedElement"), o, failure))
        return failure;
    // With preservation on, the engine's own text is used, less the attributes that exist only for
    // editing. Otherwise the element is written anew under SourceCodeOptions.
    if (SourceCodePreservation)
        return RemoveDesignTimeAttributes(o.value(QStringLiteral("outer")).toString());
    QSet<qint64> visited;
    return Serializer().SerializeNode(o.value(QStringLiteral("node")).toObject(), 0, visited);
}

void HtmlEditorBase::SetSelectedElementSource(const QString &html)
{
    bool ok = false;
    Call(QStringLiteral("setSelectedElementSource"), {{QStringLiteral("html"), html}}, &ok);
}

// ---- tables ----------------------------------------------------------------------

bool HtmlEditorBase::InsertTable(int rows, int columns, const QString &caption)
{
    if (!CanInsertTable())
        return false;
    return PasteHTML(NewTableHtml(rows, columns, caption, TableAttrs, TableCellAttrs));
}

// Only asks whether a table action is possible; TableAction carries it out. A failed call counts
// as not possible.
bool HtmlEditorBase::TableTest(const char *action)
{
    bool ok = false;
    const bool v = Call(QStringLiteral("tableTest"), {{QStringLiteral("action"), QLatin1String(action)}}, &ok).toBool();
    return ok && v;
}

bool HtmlEditorBase::TableAction(const char *action)
{
    bool ok = false;
    const bool v = Call(QStringLiteral("tableAction"), {{QStringLiteral("action"), QLatin1String(action)}}, &ok).toBool();
    return ok && v;
}

// ---- spelling ------------------------------------------------------------------------

bool HtmlEditorBase::LoadWords()
{
    if (m_wordsValid)
        return true;
    bool ok = false;
    const QJsonValue v = Call(QStringLiteral("words"), {}, &ok);
    if (!ok)
        return false;
    // Each entry is an array: the word's start position, its text, and a flag that makes Word
    // return an empty text.
    m_words = v.toArray();
    m_wordsValid = true;
    return true;
}

int HtmlEditorBase::WordCount()
{
    // 0 means a text without words, -1 that the list could not be read.
    return LoadWords() ? int(m_words.size()) : -1;
}

// Finds the last word that starts at or before the position, and relies on the list being in
// ascending order. With starts 0, 6 and 12, position 8 gives word 1; a gap belongs to the word
// before it. Before the first word the result is -1.
int HtmlEditorBase::WordFromPosition(int position)
{
    if (!LoadWords())
        return -1;
    int found = -1;
    for (int i = 0; i < m_words.size(); ++i) {
        if (m_words.at(i).toArray().at(0).toInt() > position)
            break;
        found = i;
    }
    return found;
}

int HtmlEditorBase::WordStart(int index)
{
    if (!LoadWords() || index < 0 || index >= m_words.size())
        return -1;
    return m_words.at(index).toArray().at(0).toInt();
}

QString HtmlEditorBase::Word(int index)
{
    if (!LoadWords() || index < 0 || index >= m_words.size())
        return QString();
    const QJsonArray w = m_words.at(index).toArray();
    // Remembers that a word has been handed out, until ClearSpellingMarks resets it.
    m_wordServed = true;
    return w.at(2).toBool() ? QString() : w.at(1).toString();
}

void HtmlEditorBase::GetSelection(int &start, int &end)
{
    start = GetSelStart();
    const int length = GetSelLength();
    // A start of 5 and a length of 3 give the end 8. If the start cannot be read both ends are -1;
    // if only the length fails, the selection counts as empty.
    end = start < 0 ? start : start + (length > 0 ? length : 0);
}

void HtmlEditorBase::SetSelection(int start, int end)
{
    bool ok = false;
    Call(QStringLiteral("setSel"), {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}}, &ok);
}

void HtmlEditorBase::ReplaceSelection(const QString &text)
{
    SetSelectedText(text);
    // The new text may move or change the words after it, so the list must be read again before
    // the next question about a word.
    ClearWordCache();
}

void HtmlEditorBase::MarkMisspelled(int start, int end)
{
    if (end <= start)
        return;
    bool ok = false;
    const QJsonArray rects =
        Call(QStringLiteral("rects"), {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}}, &ok).toArray();
    if (!ok || !view())
        return;
    // The layer is created with the first mark and then kept. As a child of this control it is
    // deleted along with it.
    if (!m_marks) {
        m_marks = new SpellMarkOverlay(this);
    }
    // The view may have moved or changed size since the last mark, so the layer is fitted to it
    // and raised above it each time.
    m_marks->setGeometry(view()->geometry());
    m_marks->raise();
    m_marks->show();
    // Entered once per word, although a word broken over two lines may yield several rectangles.
    // PlaceSpellingMarks starts from this list.
    m_marks->words.append({start, end});
    AddMarkRects(rects, start, end);
    m_marks->update();
}

// Scales the page's rectangles to the view: 10, 20, 30, 12 at a zoom of 1.5 becomes 15, 30, 45,
// 18. The range is repeated for each rectangle, which keeps marks and ranges at equal length.
void HtmlEditorBase::AddMarkRects(const QJsonArray &rects, int start, int end)
{
    const double zoom = engine()->ZoomFactor();
    for (const QJsonValue &v : rects) {
        const QJsonArray r = v.toArray();
        m_marks->marks << QRect(qRound(r.at(0).toDouble() * zoom), qRound(r.at(1).toDouble() * zoom),
                                qRound(r.at(2).toDouble() * zoom), qRound(r.at(3).toDouble() * zoom));
        m_marks->ranges.append({start, end});
    }
}

// Recomputes the rectangles of the words already marked, asking for all of them in one call. The
// words themselves stay as they are.
void HtmlEditorBase::PlaceSpellingMarks()
{
    if (!m_marks || m_marks->words.isEmpty() || !view())
        return;
    QJsonArray ranges;
    for (const auto &word : std::as_const(m_marks->words))
        ranges.append(QJsonArray{word.first, word.second});
    bool ok = false;
    const QJsonArray rects = Call(QStringLiteral("rectsOf"), {{QStringLiteral("ranges"), ranges}}, &ok).toArray();
    // Leaving here keeps the old rectangles, because nothing is cleared before a good answer has
    // come.
    if (!ok || !m_marks)
        return;
    m_marks->setGeometry(view()->geometry());
    m_marks->marks.clear();
    m_marks->ranges.clear();
    // Answers belong to words by position. The second bound guards against an answer that is
    // shorter than the list.
    for (int i = 0; i < m_marks->words.size() && i < rects.size(); ++i)
        AddMarkRects(rects.at(i).toArray(), m_marks->words.at(i).first, m_marks->words.at(i).second);
    m_marks->update();
}

// Empties the layer but keeps it for the next marks. The word list goes too, so PlaceSpellingMarks
// will not bring the old marks back.
void HtmlEditorBase::ClearSpellingMarks()
{
    m_wordServed = false;
    if (m_marks) {
        m_marks->marks.clear();
        m_marks->ranges.clear();
        m_marks->words.clear();
        m_marks->update();
    }
}

bool HtmlEditorBase::SpellingMarkAt(const QPoint &pos, int &start, int &end) const
{
    if (!m_marks)
        return false;
    // The point comes in this control's coordinates, the rectangles are in the layer's.
    // SpellingMarks converts the other way.
    const QPoint local = pos - m_marks->pos();
    for (int i = 0; i < m_marks->marks.size() && i < m_marks->ranges.size(); ++i)
        if (m_marks->marks.at(i).contains(local)) {
            start = m_marks->ranges.at(i).first;
            end = m_marks->ranges.at(i).second;
            return true;
        }
    // Without a hit, start and end are left as the caller set them.
    return false;
}

QList<QRect> HtmlEditorBase::SpellingMarks() const
{
    QList<QRect> result;
    if (m_marks)
        for (const QRect &r : m_marks->marks)
            result << r.translated(m_marks->pos());
    return result;
}
