#pragma once
// The HTML editor's serialiser: writes the HTML of a document, of its body or
// of one element from a snapshot of the engine's DOM. The snapshot is plain
// JSON, so everything here runs (and is tested) without the engine.
//
// Snapshot nodes:
//   element  {"tag": "P", "kind": "known"|"unknown"|"generic", "id": source
//             index, "attrs": [[name, value], ...], "inner": raw inner HTML
//             (SCRIPT, STYLE and TITLE, which carry no children), "children":
//             [...]}; a value is a text or a Boolean (a boolean attribute)
//   text     {"text": "..."}
//   comment  {"comment": "<!--...-->"} (the whole comment text)
// Document snapshot: {"htmlCount", "bodyCount", "root": the HTML element}.
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

enum HtmlSourceOption : unsigned {
    LowercaseElementNames = 0,
    TerminateEmptyElements = 1,
    AddSpaceInTerminatedEmptyElements = 2,
    TerminateComments = 3,
    LowercaseAttributeNames = 4,
    QuoteAttributeValues = 5,
    UnminimizeBooleanAttributes = 6,
    LowercaseStylePropertyNames = 7,
    UseEntityReferences = 8,
    Preserve8BitCharacters = 9,
    HideBaseElement = 10,
    ExcludeFileProtocol = 11,
    ExcludeBaseURL = 12,
    UseBackSlashAsPathDelimiter = 13,
    IndentSource = 14,
    AddNbsp = 15,
};
// A set of the options above, one bit each.
using HtmlSourceOptions = quint16;
constexpr HtmlSourceOptions AllSourceCodeOptions = 0xFFFF;
constexpr HtmlSourceOptions SourceOption(HtmlSourceOption o)
{
    return HtmlSourceOptions(1u << o);
}

struct HtmlTagSubstitution {
    QString OriginalTag;
    QString ReplacementTag;
};

// The document type declaration the engine gives a new document.
extern const QString DefaultDocType;

// The entity name of a character ("eacute" for U+00E9), empty when HTML 4.01
// names none.
QString EntityName(QChar c);

class HtmlSerializer {
public:
    HtmlSourceOptions Options = AllSourceCodeOptions;
    QList<HtmlTagSubstitution> TagsSubstitution;
    // The document's BASE href (empty without BASE); file URLs are written
    // relative to it.
    QString BaseUrl;

    bool Has(HtmlSourceOption o) const { return (Options & SourceOption(o)) != 0; }

    // One node and its subtree at Level (0 for the start node); "ERROR" for
    // a node the snapshot does not describe.
    QString SerializeNode(const QJsonObject &node, int level, QSet<qint64> &visited) const;
    // The snapshot's only HTML element, or its only BODY element; "ERROR"
    // when there is not exactly one.
    QString SerializeDocument(const QJsonObject &snapshot) const;
    QString SerializeBody(const QJsonObject &snapshot) const;
    // The text of a text node with line ends and character references.
    QString EncodeText(const QString &text) const;

private:
    void WriteNode(const QJsonObject &node, int level, QSet<qint64> &visited, QString &out) const;
    void WriteElement(const QJsonObject &node, int level, QSet<qint64> &visited, QString &out) const;
    void WriteAttributes(const QJsonObject &node, const QString &tag, QString &out, int &written) const;
    QString RewriteUrl(const QString &name, const QString &value, bool isBase) const;
    void AppendEncoded(const QString &text, QString &out) const;
    // The last attribute written had an unquoted value (a "/" after it
    // would become part of the value).
    mutable bool m_lastValueUnquoted = false;
};

// An inline style text; with Lower every property name in capitals is lowered
// (values stay as they are).
QString GetStyleText(const QString &cssText, bool lower);

// ---- Textual steps around the source -----------------------------------------

// Serialised text T behind the text that stands before the HTML element in
// Raw (the document's own source); the engine's default document type is
// replaced by DocType (removed when DocType is empty).
QString AddPrologue(const QString &t, const QString &raw, const QString &docType);
// Copies the SCRIPT elements of Raw's HEAD into T's HEAD when T's has none.
QString CopyHeadScripts(const QString &t, const QString &raw);
// The text in front of Source's HTML element (comments and document type
// removed) moved directly behind T's BODY start tag.
QString MovePrologueIntoBody(const QString &t, const QString &source);
// The text between "<title>" and "</title>" replaced by Title (escaped).
QString SyncTitle(const QString &text, const QString &title);
// The engine's own serialisation (outerHTML) with "<" and ">" inside quoted
// attribute values written "&lt;" and "&gt;", as our serialiser writes them
// ("&" and the double quote it escapes itself). Comments and the text of
// raw-text elements (script, style, ...) are left as they are.
QString EscapeAngleBracketsInAttributes(const QString &text);
// Removes the engine's design-time attributes and trims.
QString RemoveDesignTimeAttributes(const QString &text);
