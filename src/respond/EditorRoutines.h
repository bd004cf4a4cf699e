#pragma once
// What the message editor frame decides without a window: the body texts it
// hands out, the clipboard forms it recognises, the image element it pastes,
// the options menu's items and the insert-link dialog's values.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class IniFile;

// Where a merged response wants the caret.
extern const QString StartMarker; // "#START#"
// The caret's place while a body is loaded or converted: characters that take
// no room on the screen, so that the user never sees the place being marked.
extern const QString CaretMarker;
// The text with its first start marker (in HTML, the first one outside a tag)
// written as the caret marker.
QString HideStartMarker(const QString &Text, bool IsHTML);
// A response text without a start marker (neither "#START#" nor the field
// "%START%") with one at the end of its greeting: after the line (plain) or
// inside the paragraph (HTML) of its first "%SALUTATION%" field, so that the
// reply opens with the caret after the greeting. Other texts come back as
// they are.
QString WithStartMarkerAfterGreeting(const QString &Text, bool IsHTML);
// The text without a caret marker that was left in it, written as it is or
// as character references; nothing of it is ever sent.
QString WithoutCaretMarker(const QString &Text);

// Everything before the first "<HTML" (tried as "<HTML", "<Html", "<html")
// removed; a text without one comes back unchanged.
QString StripBeforeHtmlTag(const QString &Text);
// The HTML with the body rule of the default font (MakeBodyStyleBlock) first
// in its head, where the document's own rules for the body override it; as
// it was when it carries that rule already, or when the font has neither a
// name nor a size.
QString WithDefaultFontRule(const QString &Html, const QString &FontName, int PointSize);
// The first 300 characters, upper-cased, contain "<HTML".
bool LooksLikePastedHtmlBody(const QString &ClipboardText);
// The fragment of the clipboard's HTML (its StartFragment and EndFragment
// offsets) with Word's "<v:imagedata src=...>" made IMG elements of the local
// files; false when no image was rewritten.
bool RewriteWordImageMarkup(const QString &ClipboardHtml, QString &Fragment);
// An IMG element for a local file, its attribute value escaped.
QString MakeImageElement(const QString &FileName);
// The list holds another file (a different full path) of the same file name,
// compared in upper case.
bool ImageNameClashes(const QStringList &Images, const QString &FileName);
extern const QString ImageClashQuestion; // with %s for the file name

// A quick text of plain text put in at the caret of the plain-text editor,
// whose line holds LineBefore and LineAfter around the caret, as a user
// expects it: one of several lines stands on lines of its own (a line break
// after it unless the rest of the line is empty and a blank line follows:
// NextLineBlank), a few words go a space apart from the words beside them.
// AfterBlock: the caret stands where the last block ended, and even a few
// words start a line of their own. Text is what goes in at the caret; the
// caret stays after its first CaretAt characters, the end of the snippet, so
// that the next snippet follows it. A snippet that ends with a line break of
// its own keeps exactly that one: it goes in unless the line's own end
// serves (the rest of the line empty, a blank line below: CaretOnNextLine),
// and the caret goes after it, to the start of the next line.
struct PlainSnippetInsertion {
    QString Text;
    int CaretAt = 0;
    bool Block = false;
    bool CaretOnNextLine = false;
};
PlainSnippetInsertion PlainSnippet(const QString &Snippet, const QString &LineBefore, const QString &LineAfter,
                                   bool NextLineBlank, bool AfterBlock);

// The options menu's bits.
enum EditorOptionItem : unsigned {
    eoiNone1 = 1,
    eoiEncoding = 2,
    eoiPersonalization = 4,
    eoiAttachFiles = 8,
    eoiNone16 = 16,
    eoiImageAndLink = 32,
};
struct EditorOptionVisibility {
    bool Encoding = false;
    bool Personalization = false;
    bool ConditionalText = false;
    bool AttachFiles = false;
    bool InsertImage = false;
    bool InsertLink = false;
    // The "Options..." button: any item is visible.
    bool OptionsButton = false;
};
EditorOptionVisibility OptionItemVisibility(unsigned Bits, bool HtmlMode);

// The personalisation menu's items: caption and inserted text.
const QList<QPair<QString, QString>> &PersonalizationFieldItems();

// The bottom panel shows when allowed and the format combo is usable, or a
// button of it is visible.
bool BottomPanelVisible(bool Allowed, bool FormatComboVisibleAndEnabled, bool OptionsVisible, bool FileVisible);

// The insert-link dialog's values. Links are kept as typed; a web link keeps
// "https://", an e-mail subject is percent-encoded into the address.
class InsertLinkValues {
public:
    bool MailTo = false;
    QString LinkText;
    QString LinkTo;
    QString Subject = QStringLiteral("Unsubscribe");
    bool LinkTextEnabled = true;

    // Loads and saves the "Link_Defaults" section.
    void Load(const IniFile &Ini);
    void Save(IniFile &Ini) const;
    // The target after a change of the link type (the type already set).
    void ChangeLinkType();
    QString GetLinkTarget() const;
    QString GetLinkText() const;
    // The HTML a dialog's OK pastes with an enabled link-text field.
    QString MakeLink() const;
};
extern const QString SelectedTextCaption; // "Selected Text"
extern const QString NoLinkText;          // "You have not specified a link."
