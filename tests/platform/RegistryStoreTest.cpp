#include "TestUtil.h"
#include "platform/RegistryStore.h"
#include <QFile>
#include <QTemporaryDir>

namespace {
const QString kKey = QStringLiteral("SOFTWARE\\Orvelt\\Vandor Relay");

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { RegistryStore::SetFolder(dir.path()); }
    void TearDown() override { RegistryStore::SetFolder(QString()); }
    QTemporaryDir dir;
};

TEST_F(RegistryStoreTest, ValuesWriteReadAndDelete)
{
    EXPECT_TRUE(RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("DatabasePath"),
                                           QStringLiteral("/home/u/db")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("HKEY_CURRENT_USER.ini"))));

    // Key paths compare without case; a leading or trailing "\" makes no difference.
    const QString spellings[] = {kKey, QStringLiteral("software\\orvelt\\VANDOR RELAY"),
                                 QStringLiteral("\\SOFTWARE\\Orvelt\\Vandor Relay"),
                                 QStringLiteral("SOFTWARE\\Orvelt\\Vandor Relay\\")};
    for (const QString &k : spellings) {
        EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, k, QStringLiteral("databasepath")),
                  QStringLiteral("/home/u/db"))
            << k.toStdString();
        EXPECT_TRUE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, k));
        EXPECT_TRUE(RegistryStore::ValueExists(RegRoot::HKEY_CURRENT_USER, k, QStringLiteral("DATABASEPATH")));
    }

    // Overwrite, the default value, value names.
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("DatabasePath"), QStringLiteral("%DB%"));
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey, QString(), QStringLiteral("default"));
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("Version"), QStringLiteral("1.0"));
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("DatabasePath")),
              QStringLiteral("%DB%"));
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kKey, QString()), QStringLiteral("default"));
    EXPECT_EQ(RegistryStore::ValueNames(RegRoot::HKEY_CURRENT_USER, kKey),
              (QStringList{"DatabasePath", QString(), "Version"}));

    EXPECT_TRUE(RegistryStore::DeleteValue(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("databasepath")));
    EXPECT_FALSE(RegistryStore::ValueExists(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("DatabasePath")));
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("DatabasePath")), QString());
    EXPECT_FALSE(RegistryStore::DeleteValue(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("DatabasePath")));
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("Version")),
              QStringLiteral("1.0"));
}

// A value comes back exactly as written, whatever it holds; the INI rules
// (trimming, one pair of quotes stripped, line breaks) do not touch it.
TEST_F(RegistryStoreTest, ValuesComeBackExactly)
{
    const QStringList values = {
        QStringLiteral("/home/u/db "), QStringLiteral("  both  "), QStringLiteral("\"quoted\""), QStringLiteral("'single'"),
        QStringLiteral("\""), QStringLiteral("a\r\nb\nc\r"), QStringLiteral("C:\\Data\\"), QStringLiteral("\\n is not a line break"),
        QStringLiteral("\\x41\\"), QStringLiteral("tab\there\t"), QString(), QStringLiteral("=x"), QStringLiteral("[Section]"),
        QStringLiteral(";comment"), QStringLiteral("ctl\x01\x1f\x7f"), QStringLiteral("caf\u00e9 \U0001F600"),
    };
    for (int i = 0; i < values.size(); ++i)
        ASSERT_TRUE(RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("V%1").arg(i), values.at(i)));
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("V%1").arg(i)), values.at(i))
            << i;
    // The store's own bookkeeping is no key.
    EXPECT_EQ(RegistryStore::SubKeys(RegRoot::HKEY_CURRENT_USER, QString()), (QStringList{"SOFTWARE"}));
    EXPECT_EQ(RegistryStore::ValueNames(RegRoot::HKEY_CURRENT_USER, kKey).size(), values.size());
    EXPECT_FALSE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, QStringLiteral("Store")));
}

// A root file written before values were escaped reads as it always did,
// and a later write keeps those values as they read.
TEST_F(RegistryStoreTest, OlderPlainValuesReadAsBefore)
{
    QFile f(dir.filePath(QStringLiteral("HKEY_CURRENT_USER.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SOFTWARE\\Orvelt\\Vandor Relay]\r\n"
            "DatabasePath=C:\\Users\\u\\new folder\\\r\n"
            "Quoted=\"  kept  \"\r\n"
            "Spaced=   trimmed   \r\n"
            "Escapes=a\\nb\\\\c\r\n");
    f.close();
    const QString path = QStringLiteral("C:\\Users\\u\\new folder\\");
    struct Case { const char *name; QString value; };
    const Case cases[] = {
        {"DatabasePath", path}, {"Quoted", QStringLiteral("  kept  ")}, {"Spaced", QStringLiteral("trimmed")},
        {"Escapes", QStringLiteral("a\\nb\\\\c")},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case &c : cases)
            EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kKey, QString::fromUtf8(c.name)), c.value)
                << c.name << " pass " << pass;
        // The first write turns the file into the escaped form.
        if (pass == 0) {
            ASSERT_TRUE(RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("Version"), QStringLiteral(" 2 ")));
        }
    }
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("Version")), QStringLiteral(" 2 "));
}

TEST_F(RegistryStoreTest, KeysAndSubKeys)
{
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("A"), QStringLiteral("1"));
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey + QStringLiteral("\\Toolbars\\Main"),
                               QStringLiteral("Left"), QStringLiteral("0"));
    EXPECT_TRUE(RegistryStore::CreateKey(RegRoot::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Orvelt\\Other")));
    EXPECT_TRUE(RegistryStore::CreateKey(RegRoot::HKEY_CURRENT_USER, QStringLiteral("software\\orvelt\\OTHER")));

    EXPECT_TRUE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Orvelt\\Other")));
    EXPECT_TRUE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Orvelt")))
        << "a key with sub-keys exists";
    EXPECT_FALSE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Orv")));
    EXPECT_TRUE(RegistryStore::ValueNames(RegRoot::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Orvelt\\Other")).isEmpty());

    EXPECT_EQ(RegistryStore::SubKeys(RegRoot::HKEY_CURRENT_USER, QStringLiteral("software\\ORVELT")),
              (QStringList{"Vandor Relay", "Other"}));
    EXPECT_EQ(RegistryStore::SubKeys(RegRoot::HKEY_CURRENT_USER, QString()), (QStringList{"SOFTWARE"}));
    EXPECT_EQ(RegistryStore::SubKeys(RegRoot::HKEY_CURRENT_USER, kKey), (QStringList{"Toolbars"}));
    EXPECT_TRUE(RegistryStore::SubKeys(RegRoot::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Orvelt\\Other")).isEmpty());

    // Deleting a key takes its sub-keys along and leaves its neighbours.
    EXPECT_TRUE(RegistryStore::DeleteKey(RegRoot::HKEY_CURRENT_USER, QStringLiteral("software\\orvelt\\vandor relay")));
    EXPECT_FALSE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, kKey));
    EXPECT_FALSE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, kKey + QStringLiteral("\\Toolbars\\Main")));
    EXPECT_TRUE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Orvelt\\Other")));
    EXPECT_FALSE(RegistryStore::DeleteKey(RegRoot::HKEY_CURRENT_USER, kKey));
}

TEST_F(RegistryStoreTest, RootsAreSeparateAndMachineWideRootsReadEmptyUnlessWritten)
{
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("InstallDir"), QStringLiteral("/usr"));
    for (RegRoot root : {RegRoot::HKEY_LOCAL_MACHINE, RegRoot::HKEY_CLASSES_ROOT, RegRoot::HKEY_USERS}) {
        EXPECT_FALSE(RegistryStore::KeyExists(root, kKey));
        EXPECT_EQ(RegistryStore::ReadString(root, kKey, QStringLiteral("InstallDir")), QString());
        EXPECT_TRUE(RegistryStore::SubKeys(root, QString()).isEmpty());
    }
    EXPECT_TRUE(RegistryStore::WriteString(RegRoot::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("InstallDir"),
                                           QStringLiteral("/opt")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini"))));
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("InstallDir")),
              QStringLiteral("/opt"));
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("InstallDir")),
              QStringLiteral("/usr"));
}

TEST_F(RegistryStoreTest, AStoreThatCannotBeWrittenSaysSo)
{
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RegistryStore::SetFolder(dir.filePath(QStringLiteral("file/sub")));
    EXPECT_FALSE(RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_FALSE(RegistryStore::CreateKey(RegRoot::HKEY_CURRENT_USER, kKey));
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("A")), QString());
}

TEST_F(RegistryStoreTest, TheDefaultFolderIsInTheConfigLocation)
{
    RegistryStore::SetFolder(QString());
    EXPECT_TRUE(RegistryStore::Folder().endsWith(QStringLiteral("/Orvelt/Registry/")))
        << RegistryStore::Folder().toStdString();
    EXPECT_TRUE(RegistryStore::Folder().startsWith(QString::fromUtf8(qgetenv("XDG_CONFIG_HOME"))));
    RegistryStore::SetFolder(dir.path());
    EXPECT_EQ(RegistryStore::Folder(), dir.path() + QLatin1Char('/'));
}

} // namespace
