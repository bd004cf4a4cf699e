// Saving an editor's message to a file and opening it again, through the
// routines the editor frames call, with an editor that records what it is
// told.

#include "ExchangeDbFixture.h"

#include "exchange/MessageFile.h"
#include "exchange/MessageFileEditor.h"
#include "shared/MailRecords.h"

#include <QFile>

namespace {

// Saves messages through SaveMessageToFile and SaveMessageBody, opens them through
// OpenMessageFromFile2, and asks for save names through AskMessageSaveFileName. The editor here is
// a plain record: its setters store into public fields and its getters hand those fields back, so
// a test fills one editor, saves it, opens the file into another and compares the two. Its body
// saves write real files unless refuseSaves is set. Warnings are read from the fixture's prompter,
// while the name chooser test scripts a prompter of its own that also keeps the filters.
class RecordingEditor : public MessageFileEditor {
public:
    bool html = false;
    QString source, plain, basePath, charSet, customPlain, loadedHtmlFile, loadedTextFile;
    bool customInUse = false;
    // Starts as true so that an open has to clear it; with false as the start, the check after
    // opening would pass even if SetModified were never called.
    bool modified = true;
    bool refuseSaves = false;
    QStringList registeredImages;
    QStringList savedFiles;

    void LoadHTMLFile(const QString &FileName, bool) override { loadedHtmlFile = FileName; }
    // Leaves HTML mode by itself, whereas LoadHTMLFile keeps the mode as it was. A test that
    // starts with html set can therefore tell that the text route was taken.
    void LoadPlainTextFile(const QString &FileName) override
    {
        html = false;
        loadedTextFile = FileName;
    }
    bool HTMLMode() const override { return html; }
    void SetHTMLMode(bool HTML) override { html = HTML; }
    void SetHTMLBody(const QString &Source) override { source = Source; }
    void SetPlainTextBody(const QString &Text) override { plain = Text; }
    QString Source() const override { return source; }
    QString PlainText() const override { return plain; }
    QString HTMLBasePath() const override { return basePath; }
    void SetHTMLBasePath(const QString &Path) override { basePath = Path; }
    QString CharSet() const override { return charSet; }
    void SetCharSet(const QString &CharSet) override { charSet = CharSet; }
    bool CustomizedPlainText() const override { return customInUse; }
    // Replaces the plain text as well, so PlainText() returns the custom text from then on.
    // SwitchOffCustomPlainText only drops the flag and leaves both texts in place.
    void SetCustomPlainText(const QString &Text) override
    {
        customPlain = Text;
        plain = Text;
        customInUse = true;
    }
    void SwitchOffCustomPlainText() override { customInUse = false; }
    void SetModified(bool Modified) override { modified = Modified; }
    void RegisterEmbeddedImages(const QStringList &Images) override { registeredImages = Images; }
    bool SaveHTMLToFile(const QString &FileName) override { return Save(FileName, source); }
    bool SavePlainTextToFile(const QString &FileName) override { return Save(FileName, plain); }

private:
    // Refusal comes before the file is opened, so a refused save creates nothing and adds nothing
    // to savedFiles. The file is opened without text mode, which keeps CR LF in the bodies exactly
    // as given.
    bool Save(const QString &FileName, const QString &Text)
    {
        if (refuseSaves)
            return false;
        QFile f(FileName);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(Text.toUtf8());
        savedFiles << FileName;
        return true;
    }
};

} // namespace

class MessageFileEditorTest : public ExchangeDb {};

// A message saved from one editor opens in another with everything it had.
TEST_F(MessageFileEditorTest, SavedMessageOpensWhole)
{
    const QString file = Folder(QStringLiteral("e")) + QStringLiteral("draft.qvm");
    RecordingEditor from;
    from.html = true;
    // Bodies are kept as lines: each ends with CR LF.
    from.source = QStringLiteral("<html><body><p>Grüße, \"alle\"</p>\r\n<img src=\"logo.png\"></body></html>\r\n");
    from.plain = QStringLiteral("Eigener Text, \"anders\"\r\nZeile 2\r\n");
    // Set directly on the field; the receiving editor starts with false, so the flag can only
    // arrive there by way of the file.
    from.customInUse = true;
    from.basePath = QStringLiteral("/tmp/base/");
    from.charSet = QStringLiteral("utf-8");
    const QStringList attachments{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b c.txt")};
    const QStringList images{QStringLiteral("/tmp/base/logo.png")};
    ASSERT_TRUE(SaveMessageToFile(file, QStringLiteral("Betreff, mit Komma"), from, attachments, images));
    EXPECT_TRUE(prompter.messages().isEmpty());

    // Both values of the flag must give the same message. The one difference is checked last: the
    // embedded images are registered with the editor only when the flag is true, though the
    // caller's image list is filled either way.
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        // A new editor and new lists for each round, so nothing left by the first open can satisfy
        // the checks of the second.
        RecordingEditor to;
        QString subject;
        QStringList openedAttachments, openedImages;
        ASSERT_TRUE(OpenMessageFromFile2(file, &subject, to, flag, openedAttachments, openedImages));
        EXPECT_EQ(subject, QStringLiteral("Betreff, mit Komma"));
        EXPECT_TRUE(to.html);
        EXPECT_EQ(to.source, from.source);
        EXPECT_EQ(to.plain, from.plain);
        EXPECT_TRUE(to.customInUse);
        EXPECT_EQ(to.basePath, from.basePath);
        EXPECT_EQ(to.charSet, from.charSet);
        EXPECT_FALSE(to.modified);
        EXPECT_EQ(openedAttachments, attachments);
        EXPECT_EQ(openedImages, images);
        EXPECT_EQ(to.registeredImages, flag ? images : QStringList());
    }

    // A plain message without its own plain text switches the custom text off.
    RecordingEditor plainFrom;
    plainFrom.plain = QStringLiteral("just text");
    // Writes over the file that held two attachments and one image. The empty attachment list
    // checked below shows that the second save replaced the first one's entries and did not add to
    // them.
    ASSERT_TRUE(SaveMessageToFile(file, QStringLiteral("Plain"), plainFrom, {}, {}));
    RecordingEditor plainTo;
    // Begins switched on, so the open must call SwitchOffCustomPlainText for the check to hold.
    plainTo.customInUse = true;
    QStringList a, i;
    // The subject pointer may be null when the caller has no use for the subject.
    ASSERT_TRUE(OpenMessageFromFile2(file, nullptr, plainTo, true, a, i));
    EXPECT_FALSE(plainTo.html);
    EXPECT_FALSE(plainTo.customInUse);
    EXPECT_TRUE(a.isEmpty());
}

// Body files go to the editor's own loading and saving; a message saved by
// another program brings its attachments and no embedded images.
TEST_F(MessageFileEditorTest, BodyFilesAndForeignMail)
{
    const QString folder = Folder(QStringLiteral("e"));
    RecordingEditor editor;
    editor.html = true;
    editor.source = QStringLiteral("<p>body</p>");
    editor.plain = QStringLiteral("body");
    // The one old entry serves two checks: opening body files must leave it there, and opening the
    // .eml file further down must remove it.
    QStringList attachments, images{QStringLiteral("/tmp/old.png")};
    // The extension picks the body, not the editor's mode: the editor stays in HTML mode
    // throughout, yet "b.txt" receives the plain text "body". "b.HTM" covers the short extension
    // and upper case.
    const struct {
        const char *name;
        bool html;
        const char *content;
    } bodies[] = {{"b.html", true, "<p>body</p>"}, {"b.HTM", true, "<p>body</p>"}, {"b.txt", false, "body"}};
    for (const auto &b : bodies) {
        SCOPED_TRACE(b.name);
        const QString file = folder + QLatin1String(b.name);
        ASSERT_TRUE(SaveMessageToFile(file, QStringLiteral("ignored"), editor, {}, {}));
        EXPECT_EQ(ReadFile(file), QByteArray(b.content));
        RecordingEditor opened;
        // Starts in HTML mode so that opening "b.txt" has to turn it off; for the two HTML files
        // the mode simply stays.
        opened.html = true;
        ASSERT_TRUE(OpenMessageFromFile2(file, nullptr, opened, false, attachments, images));
        EXPECT_EQ(opened.loadedHtmlFile, b.html ? file : QString());
        EXPECT_EQ(opened.loadedTextFile, b.html ? QString() : file);
        EXPECT_EQ(opened.html, b.html);
    }
    EXPECT_EQ(images.size(), 1);   // body files leave the lists alone

    const QString eml = folder + QStringLiteral("mail.eml");
    // A text part followed by a base64 attachment of four bytes, 00 01 02 03, which shows that
    // binary data with a leading zero byte comes through whole.
    WriteFile(eml, "From: Ann <ann@example.com>\r\nTo: bob@example.com\r\nSubject: Hallo\r\n"
                   "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                   "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHallo Bob\r\n"
                   "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                   "filename=\"data.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAw==\r\n--b--\r\n");
    RecordingEditor opened;
    QString subject;
    ASSERT_TRUE(OpenMessageFromFile2(eml, &subject, opened, true, attachments, images));
    EXPECT_EQ(subject, QStringLiteral("Hallo"));
    EXPECT_FALSE(opened.html);
    // The line break before a boundary belongs to the boundary in MIME, so the text ends without
    // CR LF.
    EXPECT_EQ(opened.plain, QStringLiteral("Hallo Bob"));
    EXPECT_TRUE(images.isEmpty());
    // Has to stop the test on failure, because at(0) below needs an entry.
    ASSERT_EQ(attachments.size(), 1);
    // The list entry is a reference, and CidReferenceFileName gives the path inside it. The length
    // 4 is spelled out because the literal starts with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(ReadFile(CidReferenceFileName(attachments.at(0))), QByteArray("\x00\x01\x02\x03", 4));
    // Opening the mail wrote the attachment to a file of its own, which is still there afterwards
    // and is removed here.
    QFile::remove(CidReferenceFileName(attachments.at(0)));
}

TEST_F(MessageFileEditorTest, FailuresWarnAndGiveFalse)
{
    const QString folder = Folder(QStringLiteral("e"));
    RecordingEditor editor;
    QStringList attachments, images;

    // No name: nothing happens, nothing is shown.
    EXPECT_FALSE(SaveMessageToFile(QString(), QStringLiteral("s"), editor, {}, {}));
    EXPECT_TRUE(prompter.messages().isEmpty());

    // Each row fails in its own way: a missing file of either kind, an editor that refuses to
    // write its body, and a folder that does not exist. Load warnings end with a full stop after
    // the file name, save warnings do not.
    const struct {
        QString file;
        bool open;   // else save
        bool refuse;
        QString warning;
    } cases[] = {
        {folder + QStringLiteral("missing.qvm"), true, false,
         QStringLiteral("An error was encountered loading the message, ") + folder + QStringLiteral("missing.qvm.")},
        {folder + QStringLiteral("missing.msg"), true, false,
         QStringLiteral("An error was encountered loading the message, ") + folder + QStringLiteral("missing.msg.")},
        {folder + QStringLiteral("body.txt"), false, true,
         QStringLiteral("An error was encountered saving the message to ") + folder + QStringLiteral("body.txt")},
        {folder + QStringLiteral("no/such/folder/m.qvm"), false, false,
         QStringLiteral("An error was encountered saving the message to ") + folder +
             QStringLiteral("no/such/folder/m.qvm")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Without this the list would still hold the warnings of earlier rows, and the comparison
        // with exactly one warning would fail from the second row on.
        prompter.clear();
        editor.refuseSaves = c.refuse;
        const bool ok = c.open ? OpenMessageFromFile2(c.file, nullptr, editor, false, attachments, images)
                               : SaveMessageToFile(c.file, QStringLiteral("s"), editor, {}, {});
        EXPECT_FALSE(ok);
        EXPECT_EQ(prompter.messages(), QStringList{c.warning});
    }
    // SaveMessageBody must pass the editor's refusal on as its own result.
    editor.refuseSaves = true;
    EXPECT_FALSE(SaveMessageBody(folder + QStringLiteral("x.html"), editor));
}

// Keeps the filter each save chooser was given.
class FilterRecordingPrompter : public ScriptedPrompter {
public:
    QStringList filters;
protected:
    // Notes the filter and then lets the base class answer, so the scripted answers work as they
    // do without the recording.
    QString RunSaveFile(const QString &caption, const QString &folder, const QString &filter,
                        const QString &defaultName) override
    {
        filters << filter;
        return ScriptedPrompter::RunSaveFile(caption, folder, filter, defaultName);
    }
};

TEST_F(MessageFileEditorTest, AskMessageSaveFileName)
{
    FilterRecordingPrompter chooser;
    const QString folder = Folder(QStringLiteral("e"));
    WriteFile(folder + QStringLiteral("exists.qvm"), "x");
    // The chosen name gets ".qvm" when it has no extension: "new" becomes "new.qvm", while
    // "body.txt" stays as it is. HTML messages are offered both body kinds, plain ones only the
    // text body.
    const struct {
        bool html;
        const char *chosen;       // nullptr: the chooser is cancelled
        bool overwrite;           // the answer to the overwrite question
        const char *expected;     // nullptr: no name
        const char *filterTail;
    } cases[] = {
        {true, "new", true, "new.qvm", "|Message Body Only (*.html)|*.HTML|Message Body Only (*.txt)|*.TXT"},
        {false, "body.txt", true, "body.txt", "|Message Body Only (*.txt)|*.TXT"},
        {false, "exists", false, nullptr, "|Message Body Only (*.txt)|*.TXT"},
        {true, "exists", true, "exists.qvm", "|Message Body Only (*.html)|*.HTML|Message Body Only (*.txt)|*.TXT"},
        {true, nullptr, true, nullptr, "|Message Body Only (*.html)|*.HTML|Message Body Only (*.txt)|*.TXT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "cancelled");
        chooser.clear();
        chooser.filters.clear();
        if (c.chosen)
            chooser.answerText(folder + QLatin1String(c.chosen));
        else
            chooser.answerCancel();
        QStringList asked;
        // The question is put for each chosen name, even for "new.qvm", which is not on disk;
        // whether the file exists is for the callback to look at. It gets the name with its
        // extension already added.
        const QString name = AskMessageSaveFileName(c.html, [&](const QString &file) {
            asked << file;
            return c.overwrite;
        });
        EXPECT_EQ(name, c.expected ? folder + QLatin1String(c.expected) : QString());
        // A list of exactly one filter also shows that the chooser opened once: a refused
        // overwrite gives no name and does not ask again.
        EXPECT_EQ(chooser.filters,
                  QStringList{QStringLiteral("Quorvane Message (*.qvm)|*.QVM") + QLatin1String(c.filterTail)});
        if (c.chosen) {
            // After a refusal the returned name is empty, so the file asked about is written out
            // here; in the other rows it equals the result.
            EXPECT_EQ(asked, QStringList{name.isEmpty() ? folder + QStringLiteral("exists.qvm") : name});
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
    }
}
