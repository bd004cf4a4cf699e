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
}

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
