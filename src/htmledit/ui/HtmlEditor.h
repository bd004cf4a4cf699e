#pragma once
// The HTML editing control every HTML editor of the program places on its
// forms: design mode for editing, browse mode for showing received mail.
//
// Loads: while a load is in progress the control is not ready and the
// text-returning operations answer "BUSY". A load the program waits for ends
// within Timeout seconds; one that does not is replaced by an empty document.
#include "htmledit/ui/HtmlEditorBase.h"
#include <QEventLoop>

class HtmlEditor : public HtmlEditorBase {
    Q_OBJECT
public:
    explicit HtmlEditor(QWidget *parent = nullptr, bool browseMode = false);
    ~HtmlEditor() override;

    // ---- the document ----
    bool IsLoading() const override { return m_loadKind != 0; }
    // A wait of this control for a load or for the page's answer is running
    // (the user's input stays queued meanwhile).
    bool IsWaiting() const { return m_loadWait != nullptr || IsWaitingForScript(); }
    bool BrowseMode() const;
    void SetBrowseMode(bool value);
    bool GetDocumentBrowseMode();
    // Writes a whole source as the document (no size limit).
    bool WriteDocumentSource(const QString &source);
    bool NewDocument();
    // Starts showing a URL; does not wait.
    void LoadURL(const QString &url);
    QString GetCurrentURL();
    QString GetBaseURL();
    void SetBaseURL(const QString &url);
    QString GetTitle();
    bool IsDirty();
    void SetDirty(bool value);
    // The document's text as the engine holds it.
    QString ReadRawSource();
    QString GetRawSource() { return ReadRawSource(); }
    // The whole document's HTML, serialised under SourceCodeOptions (or the
    // document's own source with SourceCodePreservation); "BUSY" while
    // loading, "ERROR" on a failure.
    virtual QString GetSource();
    // The BODY element with its start and end tags.
    QString GetBodySource();
    bool SaveToFile(const QString &fileName);
    QString SaveFileWithDialog(const QString &initialDir);
    QString OpenFileWithDialog(const QString &initialDir);
    // The display line (from 0) of the first occurrence of Text in the
    // body's text, of the last one with Last; -1 when it does not occur.
    int FindText(const QString &text, bool matchCase, bool last = false);
    // The text position (as the selection and the spelling words count) of
    // the first character of display line Line, as FindText counts lines;
    // the text's length past the last line, -1 without a document.
    int LineStartPosition(int line);
    void SelectFirstImage();
    QString GetDefaultCharset();
    QString GetCharset();
    void SetCharset(const QString &charset);
    void RemoveUnknownElements();
    // Tables without a border show dotted cell lines.
    bool ShowBorders() const { return m_showBorders; }
    void SetShowBorders(bool value);
    // Marks for paragraphs, blocks, spans, forms, style sheets, scripts and
    // images; the source stays as it is.
    bool ShowDetails() const { return m_showDetails; }
    void SetShowDetails(bool value);
    bool ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(bool value);
    // Flat: no sunken 3-D border around the document.
    bool Flat() const { return !SunkenBorder(); }
    void SetFlat(bool value) { SetSunkenBorder(!value); }
    // Flat scroll bars, drawn without bevels; the source stays as it is.
    bool FlatScrollBars() const { return m_flatScrollBars; }
    void SetFlatScrollBars(bool value);
    // The font of the text for which the document names none (its own
    // rules come first): a family and a size in points; an empty family and
    // 0 points leave it to the engine. It holds for every later document
    // too, and the source stays as it is.
    QString DefaultFontFamily() const { return m_defaultFontFamily; }
    int DefaultFontPoints() const { return m_defaultFontPoints; }
    void SetDefaultFont(const QString &family, int points);
    // The control's hint, shown while the pointer rests on the document
    // when ShowHint is set. A title of the element under the pointer goes
    // before it.
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool value) { m_showHint = value; }
    QString Hint() const { return m_hint; }
    void SetHint(const QString &value) { m_hint = value; }
    // The engine's version as its user agent tells it (0 for a present-day engine).
    static double EngineVersion() { return s_engineVersion; }
    // Keys reach the document by another road than calls to the page, and
    // typing can run ahead of it: waits (at most TimeoutMs) until the
    // document has taken every character typed so far, so that a call made
    // at a key sees the text typed before it. False on the time-out.
    bool WaitForTypedKeys(int TimeoutMs);

Q_SIGNALS:
    void OnCreate();
    void OnNewDocument();
    void OnSetBaseURL();
    void OnSetBrowseMode();
    void OnSetSource();
    void OnLoadURL();
    void OnLoadURLError();
    void OnOpenDialog();
    void OnLoadFromFile();
    void OnStop();
    void OnTimeout();
    void OnOpenDialogCancel();
    void OnCanGetDOM();
    void OnPaste();
    // A link followed in browse mode; the control itself never navigates.
    void OnFollowLink(const QUrl &url);
    // Keys as the document's window receives them; setting Key to 0 keeps the
    // key from the document.
    void OnKeyDown(int &key, Qt::KeyboardModifiers shift);
    void OnKeyUp(int &key, Qt::KeyboardModifiers shift);
    void OnKeyPress(QString &text);
    // Mouse events of the document, in document coordinates; a press of
    // several buttons at once comes as one event per button.
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void OnClick();
    void OnDblClick();
    // The pointer entered or left the document.
    void OnMouseEnter();
    void OnMouseLeave();
    void OnContextPopup(const QPoint &pos);

protected:
    int LoadKind() const override { return m_loadKind; }
    bool RunLoad(int kind, const std::function<bool()> &step) override;
    bool RecoverFromTimeout() override;
    bool LoadFileStep(const QString &fileName) override;

    void DocumentLoaded(bool ok) override;
    void ScriptEvent(const QString &kind, const QJsonObject &data) override;
    void LinkFollowed(const QUrl &url) override;
    void RenderProcessLost() override;
    void ContextMenuAsked(const QPoint &pos) override;
    void ScriptEventArrived(const QString &kind, const QJsonObject &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum WritePurpose { WriteSource, WriteNew, WriteOwnFile };
    bool Arm();
    void EndWait();
    QString SaveTo(const QString &fullName, const QString &source);

    int m_loadKind = 1;
    bool m_browseRequest = false;
    bool m_lastLoadFailed = false;
    bool m_scrollBars = true;
    bool m_showBorders = false;
    bool m_showDetails = false;
    bool m_flatScrollBars = false;
    QString m_defaultFontFamily;
    int m_defaultFontPoints = 0;
    bool m_showHint = false;
    QString m_hint;
    WritePurpose m_writePurpose = WriteSource;
    QEventLoop *m_loadWait = nullptr;
    QPointer<QWidget> m_keyWindow;
    bool m_forwardingKey = false;
    // Characters handed to the document, and those the document reported
    // (its keypress) since; a new document starts them level.
    qint64 m_charactersTyped = 0;
    qint64 m_charactersTaken = 0;
    static double s_engineVersion;
};
