#include "TestUtil.h"
#include "settings/HelpTopics.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

// The help pages are checked where the program finds them: in resources/help
// of the source tree (a program run from its build folder) and in the
// built-in resource copy (an installed program).

// Outside any namespace: the resource initialiser is a global function.
static void LoadBuiltInResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done)
}

namespace {
QString SourceRoot() { return QDir::cleanPath(QStringLiteral(VR_TEST_DATA_DIR "/../..")) + QLatin1Char('/'); }
QString HelpFolder() { return SourceRoot() + QStringLiteral("resources/help/"); }

QString ReadAll(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The page and the anchor of a topic or link ("index11.htm#Conditional_text").
std::pair<QString, QString> SplitAnchor(const QString &topic)
{
    const int hash = topic.indexOf(QLatin1Char('#'));
    return hash < 0 ? std::make_pair(topic, QString()) : std::make_pair(topic.left(hash), topic.mid(hash + 1));
}

bool HasAnchor(const QString &html, const QString &anchor)
{
    return html.contains(QStringLiteral("id=\"") + anchor + QLatin1Char('"')) ||
           html.contains(QStringLiteral("name=\"") + anchor + QLatin1Char('"'));
}

// The text a reader sees: tags, the head and entities left out.
QString VisibleText(QString html)
{
    html.remove(QRegularExpression(QStringLiteral("<head>.*</head>"), QRegularExpression::DotMatchesEverythingOption));
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.remove(QRegularExpression(QStringLiteral("&[a-z#0-9]+;")));
    return html.simplified();
}

// Every help page name that the program's source holds, with the files that
// hold it.
QMap<QString, QStringList> PageNamesInSource()
{
    QMap<QString, QStringList> names;
    const QRegularExpression page(QStringLiteral("\"(index[0-9]+\\.htm(?:#[A-Za-z0-9_]+)?)\""));
    QDirIterator it(SourceRoot() + QStringLiteral("src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString text = ReadAll(file);
        for (auto m = page.globalMatch(text); m.hasNext();)
            names[m.next().captured(1)] << QDir(SourceRoot()).relativeFilePath(file);
    }
    return names;
}

QStringList TableTopics()
{
    QStringList topics;
    for (const QLatin1String &t : HelpTopics::All)
        topics << t;
    return topics;
}

QStringList HelpPages()
{
    return QDir(HelpFolder()).entryList({QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// The local targets of a page's links and pictures (web and mail addresses
// left out), as written.
QStringList LocalReferences(const QString &html)
{
    QStringList refs;
    const QRegularExpression ref(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    for (auto m = ref.globalMatch(html); m.hasNext();) {
        const QString target = m.next().captured(1);
        if (!QRegularExpression(QStringLiteral("^[a-z]+:")).match(target).hasMatch())
            refs << target;
    }
    return refs;
}
} // namespace

TEST(HelpPages, EveryTopicTheProgramOpensHasItsPage)
{
    LoadBuiltInResources();
    QStringList topics = TableTopics();
    for (const QString &name : PageNamesInSource().keys())
        if (!topics.contains(name))
            topics << name;
    ASSERT_GE(topics.size(), 26);

    for (const QString &topic : topics) {
        SCOPED_TRACE(topic.toStdString());
        const auto [page, anchor] = SplitAnchor(topic);
        const QString html = ReadAll(HelpFolder() + page);
        if (html.isEmpty()) {
            ADD_FAILURE() << topic.toStdString() << ": no page in resources/help";
            continue;
        }
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(":/help/") + page)) << "not listed in resources.qrc";
        const QString title = QRegularExpression(QStringLiteral("<title>([^<]*)</title>")).match(html).captured(1);
        EXPECT_FALSE(title.trimmed().isEmpty()) << "no title";
        EXPECT_TRUE(html.contains(QStringLiteral("<h1>"))) << "no heading";
        EXPECT_GE(VisibleText(html).size(), 600) << "hardly any text";
        if (!anchor.isEmpty()) {
            EXPECT_TRUE(HasAnchor(html, anchor)) << "no place named " << anchor.toStdString();
        }
    }
}

TEST(HelpPages, WindowsNameTheirPagesOnlyThroughTheTopicTable)
{
    const QStringList table = TableTopics();
    EXPECT_EQ(QSet<QString>(table.begin(), table.end()).size(), table.size()) << "a topic is listed twice";
    const QMap<QString, QStringList> names = PageNamesInSource();
    for (auto it = names.begin(); it != names.end(); ++it) {
        EXPECT_TRUE(table.contains(it.key())) << it.key().toStdString() << " is not in HelpTopics::All";
        for (const QString &file : it.value())
            EXPECT_EQ(file, QStringLiteral("src/settings/HelpTopics.h"))
                << file.toStdString() << " names " << it.key().toStdString() << " instead of using HelpTopics";
    }
}

TEST(HelpPages, EveryLinkAndPictureOfThePagesIsThere)
{
    LoadBuiltInResources();
    const QStringList pages = HelpPages();
    ASSERT_TRUE(pages.contains(QStringLiteral("Welcome.html")));
    QSet<QString> linkedPages;
    for (const QString &page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QString html = ReadAll(HelpFolder() + page);
        for (const QString &ref : LocalReferences(html)) {
            auto [target, anchor] = SplitAnchor(ref);
            if (target.isEmpty())
                target = page;
            ASSERT_FALSE(target.contains(QLatin1Char('/'))) << ref.toStdString() << ": the help folder is flat";
            ASSERT_TRUE(QFileInfo(HelpFolder() + target).isFile()) << ref.toStdString() << " is missing";
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(HasAnchor(ReadAll(HelpFolder() + target), anchor)) << ref.toStdString() << ": no such place";
            }
            if (target != page)
                linkedPages << target;
        }
    }
    // Every page is reached from another page, so the reader finds all of
    // them from the welcome page and the contents.
    for (const QString &page : pages) {
        if (page != QLatin1String("Welcome.html")) {
            EXPECT_TRUE(linkedPages.contains(page)) << page.toStdString() << " is linked from no page";
        }
    }

    // The built-in copy holds every file of the folder, pictures included.
    qint64 pictureBytes = 0;
    for (const QFileInfo &file : QDir(HelpFolder()).entryInfoList(QDir::Files)) {
        SCOPED_TRACE(file.fileName().toStdString());
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(":/help/") + file.fileName())) << "not listed in resources.qrc";
        if (file.suffix() == QLatin1String("png")) {
            const QImage picture(file.filePath());
            EXPECT_FALSE(picture.isNull());
            EXPECT_LE(picture.width(), 1100);
            EXPECT_LE(file.size(), 400 * 1024);
            pictureBytes += file.size();
        }
    }
    EXPECT_LE(pictureBytes, 3 * 1024 * 1024);
}

namespace {

// The page of "Only retrieve unread messages" says what becomes of a message
// already in the Inbox that is read elsewhere (it leaves, unless it was
// opened, marked read or made pending here), and that opening a message here
// marks it read in a local Maildir but not in an IMAP account.
TEST(HelpPages, TheUnreadOnlySwitchSaysWhatIsKeptAndWhatIsMarked)
{
    const QString text = VisibleText(ReadAll(HelpFolder() + QString(HelpTopics::AdvancedInbox)));
    for (const char *said : {"leaves the Inbox at the next retrieval",
                             "unless you opened it, marked it read or made it pending in Vandor Relay",
                             "Opening a message in Vandor Relay marks it read in your local Maildir too",
                             "in an IMAP account it is marked read only when you use Mark as Read"})
        EXPECT_TRUE(text.contains(QLatin1String(said))) << said;
}

} // namespace
