#pragma once
// The editing layer of the HTML editor control: every command an editor form
// asks of the document in design mode. The concrete control supplies the
// document and its loads.
//
// No command raises to its caller: while no document is available every
// operation gives its busy value ("BUSY", -1, clNone, False, empty), on an
// engine failure its error value ("ERROR", -1, clNone, False, empty).
#include "htmledit/HtmlSerializer.h"
#include "htmledit/HtmlEditRoutines.h"
#include "htmledit/SpellChecker.h"
#include "htmledit/TableHtml.h"
#include "htmledit/ui/HtmlEngineHost.h"
#include <QJsonArray>
#include <QRect>
#include <QStringList>
#include <functional>

class QPageLayout;
class QPrinter;

// What a toolbar shows, read in one call.
struct HtmlEditorState {
    bool valid = false; // false while no document is available or on an error
    QJsonObject enabled; // command name -> enabled
    QJsonObject state;   // command name -> on
    QString fontName;
    QString fontSize;
    double fontPoints = 0; // the size the text at the caret is drawn in; 0 when not known
    QString foreColor;
    QString formatBlock; // the engine's block tag ("p", "h2", ...)
    QString selectionType; // "None", "Text" or "Control"
    QString selectedTag;
    bool imageSelected = false;
    bool inTableCell = false;
    bool tableSelected = false;
    bool hasLink = false;
    QString linkHref;
    QString linkTarget;
    bool designMode = false;

    bool Enabled(const char *name) const { return enabled.value(QLatin1String(name)).toBool(); }
    bool State(const char *name) const { return state.value(QLatin1String(name)).toBool(); }
};

class SpellMarkOverlay;

class HtmlEditorBase : public HtmlEngineHost, public SpellEditTarget {
    Q_OBJECT
public:
    explicit HtmlEditorBase(QWidget *parent = nullptr);
    ~HtmlEditorBase() override;

    // While one lives, what the editor's calls change in the document raises
    // no OnChange: the program's own edits (the caret placed at a merged
    // response's start marker, the base path, the character set applied
    // after a load) are no changes of the user's. The word list is dropped
    // all the same when the calls may have changed the document.
    class QuietChanges {
    public:
        explicit QuietChanges(HtmlEditorBase &editor);
        ~QuietChanges();
        QuietChanges(const QuietChanges &) = delete;
        QuietChanges &operator=(const QuietChanges &) = delete;

    private:
        HtmlEditorBase &m_editor;
        quint64 m_changesBefore;
    };

    // ---- the toolbar state in one call ----
    // One reading answers every question asked before the event loop runs
    // again or the page changes (a toolbar update asks some twenty).
    HtmlEditorState GetEditorState();

    // ---- undo, clipboard, selection ----
    bool CanUndo();
    bool Undo();
    bool CanRedo();
    bool Redo();
    bool SelectAll();
    bool CanCut();
    bool Cut();
    bool CanCopy();
    bool Copy();
    bool CanPaste();
    bool Paste();
    bool CanDelete();
    bool Delete();

    // ---- character format ----
    bool CanBold(bool byName = true);
    bool IsBold();
    bool Bold(bool byName = true);
    bool CanItalic(bool byName = true);
    bool IsItalic();
    bool Italic(bool byName = true);
    bool CanUnderline(bool byName = true);
    bool IsUnderline();
    bool Underline(bool byName = true);
    bool CanSetFontName();
    QString GetFontName();
    bool SetFontName(const QString &name);
    bool CanSetFontSize();
    int GetFontSize();
    bool SetFontSize(int size);
    bool CanSetFontColor();
    int GetFontColor();
    bool SetFontColor(int color);

    // ---- paragraph format ----
    bool CanAlignLeft();
    bool CanAlignCenter();
    bool CanAlignRight();
    bool CanJustifyFull();
    // 0 JustifyNone, 1 JustifyLeft, 2 JustifyCenter, 3 JustifyRight, 4 JustifyFull.
    int GetAlignment();
    bool SetAlignment(int index);
    bool CanIndent();
    bool Indent();
    bool CanOutdent();
    bool Outdent();
    bool CanInsertUnorderedList();
    bool IsUnorderedList();
    bool InsertUnorderedList();
    bool CanInsertOrderedList();
    bool IsOrderedList();
    bool InsertOrderedList();
    QString GetBlockFormat();
    bool GetBlockFormats(QStringList &list);
    bool IsNormalBlockFormat();

    // ---- links, images, lines ----
    bool CanInsertLink();
    bool GetLink(QString &url, QString &target);
    bool ShowHyperlinkDialog();
    bool CanCreateLink();
    bool CreateLink(const QString &url, const QString &target);
    bool CanInsertImage();
    bool IsImageSelected();
    bool InsertImage(const QString &url);
    bool ShowImageDialog();
    bool CanInsertHorizontalLine();
    bool InsertHorizontalLine(const QString &id);

    // ---- document background ----
    int GetBackgroundColor();
    void SetBackgroundColor(int color);
    QString GetBackgroundImage();
    void SetBackgroundImage(const QString &url);

    // ---- the words a spell checker walks ----
    int WordCount() override;
    int WordFromPosition(int position) override;
    int WordStart(int index) override;
    QString Word(int index) override;
    void GetSelection(int &start, int &end) override;
    void SetSelection(int start, int end) override;
    QString SelectedText() override { return GetSelectedText(); }
    void ReplaceSelection(const QString &text) override;
    // Red wavy lines drawn over the view; the document is not touched. They
    // are placed again whenever the text moves on the screen (the document
    // scrolls, the view is resized); a change of the text clears them.
    void MarkMisspelled(int start, int end) override;
    void ClearSpellingMarks() override;
    void PlaceSpellingMarks();
    // True once a word has been served since the marks were last cleared.
    bool IsLiveSpellReady() const { return m_wordServed; }
    // The rectangles the marks cover, in control coordinates.
    QList<QRect> SpellingMarks() const;
    // The text range of the mark at a point in control coordinates; false
    // when no mark lies there.
    bool SpellingMarkAt(const QPoint &pos, int &start, int &end) const;
    void ClearWordCache() { m_words = QJsonArray(); m_wordsValid = false; }

    // ---- tables ----
    // Each change of a table is one undo step; a change that fails leaves the
    // table as it was.
    HtmlTableAttrs TableAttrs;
    HtmlTableCellAttrs TableCellAttrs;
    bool CanInsertTable() { return CanPasteHTML(); }
    bool InsertTable(int rows, int columns, const QString &caption);
    bool IsInTable() { return TableTest("isInTable"); }
    bool CanInsertRow() { return TableTest("insertRow"); }
    bool InsertRow() { return TableAction("insertRow"); }
    bool CanDeleteRow() { return TableTest("deleteRow"); }
    bool DeleteRow() { return TableAction("deleteRow"); }
    bool CanInsertColumn() { return TableTest("insertColumn"); }
    bool InsertColumn() { return TableAction("insertColumn"); }
    bool CanDeleteColumn() { return TableTest("deleteColumn"); }
    bool DeleteColumn() { return TableAction("deleteColumn"); }
    bool CanInsertCell() { return TableTest("insertCell"); }
    bool InsertCell() { return TableAction("insertCell"); }
    bool CanDeleteCells() { return TableTest("deleteCells"); }
    bool DeleteCells() { return TableAction("deleteCells"); }
    bool CanSplitCell() { return TableTest("splitCell"); }
    bool SplitCell() { return TableAction("splitCell"); }
    bool CanMergeCells() { return TableTest("mergeCells"); }
    bool MergeCells() { return TableAction("mergeCells"); }

    // ---- table state ----
    bool IsInTableCell();
    bool IsTableSelected();

    // ---- redraw, focus, loads ----
    void BeginUpdate();
    int EndUpdate();
    // The widget the document is shown in; nullptr without a document.
    QWidget *GetDocumentWindow();
    bool Focused();
    bool LoadFromFile(const QString &fileName);
    double Timeout() const { return m_timeout; }
    void SetTimeout(double seconds);
    // Prints the document, asking for the printer first when Prompt is set;
    // Printer: where to print (the default printer when none is given). The
    // engine lays out the pages itself; Header, Footer and Extra are kept for
    // the callers' shape.
    bool Print(const QString &header, const QString &footer, const QByteArray &extra, bool prompt,
               QPrinter *printer = nullptr);
    // Prints the document into the PDF file FileName with the page Layout.
    bool PrintToPdf(const QString &fileName, const QPageLayout &layout);
    // Shows the editor's own edit menu at X, Y (control coordinates).
    virtual bool ShowEditorContextMenu(int x, int y);
    // Paths (not URLs) are written with "\" when set.
    bool UseBackSlashAsPathDelimiter = false;

    // ---- source serialisation ----
    // How the source is written. Every option is on except writing paths
    // with "\": a path written so is no path on this system.
    HtmlSourceOptions SourceCodeOptions =
        AllSourceCodeOptions & HtmlSourceOptions(~SourceOption(::UseBackSlashAsPathDelimiter));
    // The document's own source is returned (with a few repairs) instead of
    // the serialised one.
    bool SourceCodePreservation = false;
    // The document type declaration put in front of a serialised document
    // (none when empty).
    QString DOCTYPE;
    QList<HtmlTagSubstitution> TagsSubstitution;

    // ---- line-break modes ----
    // Enter starts DIV blocks (the message editor) or inserts a BR; with
    // neither set paragraphs are separated by an empty line in the body text.
    bool UseDivOnCarriageReturn = false;
    bool UseBrOnCarriageReturn = false;

    // ---- selection and text ----
    // Positions count the characters of the body in document order; a line
    // break (a BR, or a block after text) is one character.
    QString GetSelectedText();
    void SetSelectedText(const QString &text);
    int GetSelStart();
    void SetSelStart(int position);
    int GetSelLength();
    void SetSelLength(int length);
    // One character per position (a line break as "\n").
    bool GetTextByCharacter(QString &text);
    // The body's plain text with CR LF line breaks.
    QString GetBodyText();
    void SetBodyText(const QString &text);
    QString GetSelectionSource();
    bool SetSelectionSource(const QString &html) { return PasteHTML(html); }
    bool PasteHTML(const QString &html);
    // A snippet (HTML, or plain text) put in at the caret in place of the
    // selection as a user expects it: a block (paragraphs, a table, lines)
    // on lines of its own with the caret on the line after it, a few words
    // a space apart from the words beside them.
    bool InsertHtmlSnippet(const QString &html);
    bool InsertTextSnippet(const QString &text);
    bool CanPasteHTML();
    QString GetSelectedElementTag();
    QString GetSelectedElementSource();
    void SetSelectedElementSource(const QString &html);

    // ---- what the concrete control supplies ----
    virtual bool IsLoading() const = 0;
    bool IsReady() const { return !IsLoading(); }
    bool IsInitialLoadDone() const { return LoadKind() != 1; }
    void StartTimeoutRecovery();
    void DisplayChanged();

Q_SIGNALS:
    void OnChange();
    void OnDisplayChanged();

protected:
    // The serialiser with the control's options and the document's base.
    HtmlSerializer Serializer();
    // A call of the editor script that keeps the change handler from being
    // raised again by changes the handler itself makes.
    QJsonValue Call(const QString &op, const QJsonObject &args, bool *ok);
    // A call that answers a whole number; -1 when it fails.
    int CallInt(const QString &op);
    // A call that answers an object; false with the busy or error text in
    // failure when the editor cannot answer.
    bool CallObject(const QString &op, QJsonObject &answer, QString &failure);
    bool Exec(const QString &name, const QJsonValue &value = QJsonValue());
    bool Enabled(const char *name);
    // Whether the whole selection has the state of the command.
    bool StateOn(const char *name);
    // The change notification of the script: raises OnChange unless inside it.
    void Notify();

    virtual int LoadKind() const = 0;
    // Runs one load step and waits for the load to complete; false when the
    // step failed or the load did not complete within Timeout.
    virtual bool RunLoad(int kind, const std::function<bool()> &step) = 0;
    // Replaces the document by an empty one after a load that did not finish.
    virtual bool RecoverFromTimeout() = 0;
    virtual bool LoadFileStep(const QString &fileName) = 0;

    // Emits a signal; an exception of a handler is logged and goes no further.
    template <typename C, typename... P, typename... Args> void Fire(void (C::*signal)(P...), Args &&...args)
    {
        try {
            (static_cast<C *>(this)->*signal)(std::forward<Args>(args)...);
        } catch (const std::exception &e) {
            LogHandlerError(e);
        }
    }
    void LogHandlerError(const std::exception &e);

    double m_timeout = 30.0;

private:
    // Adds the marks of one text range from the page's rectangles.
    void AddMarkRects(const QJsonArray &rects, int start, int end);
    bool LoadWords();
    // Starts an engine job with its Done callback and waits for the answer
    // (user input excluded, at most the time-out); Finished tells whether it
    // came. The answer is whether the job succeeded.
    bool WaitForEngine(const std::function<void(std::function<void(bool)>)> &start, bool &finished);
    QJsonArray m_words;
    bool m_wordsValid = false;
    bool m_wordServed = false;
    SpellMarkOverlay *m_marks = nullptr;
    bool TableTest(const char *action);
    bool TableAction(const char *action);
    int m_updateCount = 0;
    bool m_inChangeHandler = false;
    int m_quietDepth = 0;
    QStringList m_blockFormats;
    // The last toolbar state read, and the page's change count it was read
    // at; it answers until the page changes or the event loop runs again.
    HtmlEditorState m_lastState;
    quint64 m_lastStateAt = 0;
    bool m_lastStateHeld = false;
};
