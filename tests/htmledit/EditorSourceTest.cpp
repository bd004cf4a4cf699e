// The source of a real message, serialised from the engine's DOM.
#include "EditorFixture.h"
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Each line gives the serialiser a different case: a bare nowrap, an empty paragraph and cell, a
// FONT without attributes, an o:p element, double quotes inside a single-quoted title. The e-acute
// is written as its two UTF-8 bytes, so the text has to be read with fromUtf8.
const char *const Message =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
    "<html><head><title>Re: order</title>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
    "<script>var a = 1 < 2;</script>\n"
    "</head>\n"
    "<body bgcolor=\"#FFFFFF\">\n"
    "<p>Dear <b>Ann</b>, caf\xC3\xA9 &amp; more<br>next line</p>\n"
    "<p></p>\n"
    "<!-- quoted -->\n"
    "<table border=\"1\"><tr><td nowrap>a</td><td></td></tr></table>\n"
    "<p><font>plain</font> <font color=\"#FF0000\">red</font><o:p>office</o:p></p>\n"
    "<p title='say \"hi\"'>q</p>\n"
    "</body></html>";

// Empty paragraphs and cells come out holding &nbsp;, the parser adds the TBODY, and the FONT
// without attributes goes but its text stays, while o:p goes together with its text. Each nested
// block is indented by two spaces, and the lines end in CR LF.
const char *const ExpectedBody =
    "<body bgcolor=\"#FFFFFF\">\r\n"
    "  <p>Dear <b>Ann</b>, caf&eacute; &amp; more<br />next line</p>\r\n"
    "  <p>&nbsp;</p><!-- quoted -->\r\n"
    "  <table border=\"1\">\r\n"
    "    <tbody>\r\n"
    "      <tr>\r\n"
    "        <td nowrap=\"nowrap\">a</td>\r\n"
    "        <td>&nbsp;</td>\r\n"
    "      </tr>\r\n"
    "    </tbody>\r\n"
    "  </table>\r\n"
    "  <p>plain <font color=\"#FF0000\">red</font></p>\r\n"
    "  <p title=\"say &quot;hi&quot;\">q</p>\r\n"
    "</body>";

} // namespace

class EditorSource : public EditorTest {};

TEST_F(EditorSource, ARealMessageIsSerialisedByTheRules)
{
    Write(QString::fromUtf8(Message));
    const QString body = editor->GetBodySource();
    EXPECT_EQ(body, QString::fromUtf8(ExpectedBody));

    const QString source = editor->GetSource();
    // The engine's document type is gone, the head keeps its title and script
    // (written raw), and the body is the body above.
    EXPECT_TRUE(source.startsWith(QStringLiteral("<html>\r\n  <head>\r\n    <title>Re: order</title>\r\n"
                                                 "    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
                                                 "    <script>var a = 1 < 2;</script>\r\n  </head>")))
        << source.toStdString();
    // In the full source the body sits one level deeper, inside html, so every line after its
    // first gains two spaces. The replacement works on a copy because replace() changes the string
    // in place.
    EXPECT_TRUE(source.contains(QString(body).replace(QStringLiteral("\r\n"), QStringLiteral("\r\n  "))));
    EXPECT_TRUE(source.endsWith(QStringLiteral("</body>\r\n</html>")));

    // A saved file holds the serialised source.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("saved.html"));
    ASSERT_TRUE(editor->SaveToFile(name));
    // Declared after the directory, the file is closed before the directory is removed.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("caf&eacute; &amp; more<br />"));
}

TEST_F(EditorSource, PreservedSourceMovesThePrologueAndFollowsTheTitle)
{
    editor->SourceCodePreservation = true;
    // The guard resets the flag even when an ASSERT returns early.
    auto restore = qScopeGuard([this] { editor->SourceCodePreservation = false; });
    Write(QStringLiteral("<html><head><title>Old</title></head><body><p><a href=\"x?a=1&amp;b=2\" "
                         "title=\"a &lt;b&gt; &quot;c&quot;\">l</a></p></body></html>"));
    // The title changes only after loading, so the source has to take it from the live document.
    ASSERT_TRUE(RunProbe(editor, QStringLiteral("document.title = 'New'; true")).toBool());
    const QString source = editor->GetSource();
    EXPECT_TRUE(source.contains(QStringLiteral("<title>New</title>"))) << source.toStdString();
    // Attribute values stay escaped, "<" and ">" too.
    const QString link = QStringLiteral("<a href=\"x?a=1&amp;b=2\" title=\"a &lt;b&gt; &quot;c&quot;\">l</a>");
    EXPECT_TRUE(source.contains(link)) << source.toStdString();
    // Here the paragraph stays on the body's line, with no added line breaks or indentation.
    EXPECT_EQ(editor->GetBodySource(), QStringLiteral("<body><p>") + link + QStringLiteral("</p></body>"));
}
