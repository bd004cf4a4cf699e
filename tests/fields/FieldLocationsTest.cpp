#include "FieldFixtures.h"
#include "fields/FieldLocations.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "shared/GeneralRoutines.h"

#include <QDir>
#include <QFile>

namespace {

const QChar Sp(0x2014);

TEST(FieldLocationsTest, RegistryLocationsRoundTrip)
{
    const QString built = BuildRegistryLocation(QString(), QStringLiteral("\\Software\\Acme Tools"), QString());
    EXPECT_EQ(QStringLiteral("HKEY_CURRENT_USER\\Software\\Acme") + Sp + QStringLiteral("Tools,(Default)"), built);
    RegRoot root = RegRoot::HKEY_USERS;
    QString key, name;
    ParseRegistryLocation(built, root, key, name);
    EXPECT_EQ(RegRoot::HKEY_CURRENT_USER, root);
    EXPECT_EQ(QStringLiteral("Software\\Acme Tools"), key);
    EXPECT_EQ(QString(), name);

    const struct {
        const char *location;
        RegRoot root;
        const char *key;
        const char *name;
    } cases[] = {
        {"hkey_local_machine\\SOFTWARE\\X,Ver", RegRoot::HKEY_LOCAL_MACHINE, "SOFTWARE\\X", "Ver"},
        {"HKEY_CLASSES_ROOT\\.txt,(DEFAULT)", RegRoot::HKEY_CLASSES_ROOT, ".txt", ""},
        {"HKEY_CURENT_USER\\Software\\X,Ver", RegRoot::HKEY_CURRENT_USER, "Software\\X", "Ver"},
        {"HKEY_CURRENT_USER\\Software\\A,B,C", RegRoot::HKEY_CURRENT_USER, "Software\\A", "B,C"},
        {"Software,Name", RegRoot::HKEY_CURRENT_USER, "Software", "Name"},
    };
    for (const auto &c : cases) {
        ParseRegistryLocation(QString::fromUtf8(c.location), root, key, name);
        EXPECT_EQ(c.root, root) << c.location;
        EXPECT_EQ(QString::fromUtf8(c.key), key) << c.location;
        EXPECT_EQ(QString::fromUtf8(c.name), name) << c.location;
    }
}

TEST(FieldLocationsTest, IniLocationsRoundTrip)
{
    const QString built = BuildIniLocation(QStringLiteral("C:\\My Files\\a.ini"), QStringLiteral("[Main]"),
                                           QStringLiteral("Name"));
    EXPECT_EQ(QStringLiteral("C:\\My") + Sp + QStringLiteral("Files\\a.ini[Main]Name"), built);
    QString file, section, key;
    ParseIniLocation(built, file, section, key);
    EXPECT_EQ(QStringLiteral("C:\\My Files\\a.ini"), file);
    EXPECT_EQ(QStringLiteral("Main"), section);
    EXPECT_EQ(QStringLiteral("Name"), key);

    ParseIniLocation(QStringLiteral("a.ini[Main"), file, section, key);
    EXPECT_EQ(QStringLiteral("a.ini"), file);
    EXPECT_EQ(QStringLiteral("Main"), section);
    EXPECT_EQ(QString(), key);
    ParseIniLocation(QStringLiteral("no section"), file, section, key);
    EXPECT_EQ(QString(), file);
    EXPECT_EQ(QString(), section);

    // Spaces written by the code page's own character or its control twin both read back.
    EXPECT_EQ(QStringLiteral("a b c"), DecodeLocationSpaces(QStringLiteral("a") + Sp + QStringLiteral("b") + QChar(0x97) +
                                                            QStringLiteral("c")));
}

TEST_F(FieldEngineTest, FolderFieldsExpand)
{
    const QString settingsFolder = folder();
    const QString program = GetProgramFolder();
    EXPECT_EQ(program + QStringLiteral("Sig.txt"),
              ExpandFolderFields(QStringLiteral("%ADVANCED_VDR_APPLICATION_FOLDER%\\Sig.txt")));
    EXPECT_EQ(settingsFolder + QStringLiteral("a/b.txt"),
              ExpandFolderFields(QStringLiteral(" advanced_vdr_settings_folder/a/b.txt ")));
    EXPECT_EQ(settingsFolder.chopped(1), ExpandFolderFields(QStringLiteral("ADVANCED_VDR_SETTINGS_FOLDER")));
    EXPECT_EQ(QStringLiteral("C:\\x.txt"), ExpandFolderFields(QStringLiteral("C:\\x.txt")));
    EXPECT_EQ(QString(), ExpandFolderFields(QString()));
    const QString documents = ExpandFolderFields(QStringLiteral("ADVANCED_DOCUMENTS_FOLDER"));
    EXPECT_FALSE(documents.isEmpty());
    EXPECT_FALSE(documents.endsWith(QLatin1Char('/')));
}

TEST_F(FieldEngineTest, PathsResolveWithoutRegardToCase)
{
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("Data Files/Sub")));
    QFile f(folder() + QStringLiteral("Data Files/Sub/Tool.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Options]\r\nName=Acme Tool\r\n");
    f.close();
    const QString exact = folder() + QStringLiteral("Data Files/Sub/Tool.INI");
    EXPECT_EQ(exact, ResolvePathIgnoringCase(folder() + QStringLiteral("DATA FILES\\SUB\\TOOL.INI")));
    EXPECT_EQ(exact, ResolvePathIgnoringCase(folder() + QStringLiteral("data files/sub//tool.ini")));
    // Nothing to match: the path comes back with "/" separators.
    EXPECT_EQ(folder() + QStringLiteral("DATA FILES/NONE.INI"),
              ResolvePathIgnoringCase(folder() + QStringLiteral("DATA FILES\\NONE.INI")));

    // An upper-cased INI location reads the same value as the mixed-case one.
    const QString mixed = BuildIniLocation(folder() + QStringLiteral("Data Files/Sub/Tool.INI"), QStringLiteral("Options"),
                                           QStringLiteral("Name"));
    EXPECT_EQ(QStringLiteral("Acme Tool"), ReadIniFileField(mixed));
    const QString upper = BuildIniLocation(QStringLiteral("ADVANCED_VDR_SETTINGS_FOLDER\\DATA FILES\\SUB\\TOOL.INI"),
                                           QStringLiteral("OPTIONS"), QStringLiteral("NAME"));
    EXPECT_EQ(QStringLiteral("Acme Tool"), ReadIniFileField(upper));
    EXPECT_EQ(QString(), ReadIniFileField(QStringLiteral("ADVANCED_VDR_SETTINGS_FOLDER\\MISSING.INI[OPTIONS]NAME")));
    EXPECT_EQ(QString(), ReadIniFileField(QString()));
    // A folder named like the file is no INI file.
    EXPECT_EQ(QString(), ReadIniFileField(QStringLiteral("ADVANCED_VDR_SETTINGS_FOLDER\\DATA FILES[OPTIONS]NAME")));
}

TEST_F(FieldEngineTest, RegistryFieldsReadTheStore)
{
    RegistryStore::SetFolder(folder() + QStringLiteral("registry/"));
    ASSERT_TRUE(RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, QStringLiteral("Software\\Acme Tools"),
                                           QStringLiteral("Version"), QStringLiteral("4.2")));
    ASSERT_TRUE(RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, QStringLiteral("Software\\Acme Tools"),
                                           QString(), QStringLiteral("default value")));
    const QString version = BuildRegistryLocation(QStringLiteral("HKEY_CURRENT_USER"),
                                                  QStringLiteral("Software\\Acme Tools"), QStringLiteral("Version"));
    EXPECT_EQ(QStringLiteral("4.2"), ReadRegistryField(version));
    EXPECT_EQ(QStringLiteral("4.2"), ReadRegistryField(UpperCase(version)));
    EXPECT_EQ(QStringLiteral("default value"),
              ReadRegistryField(BuildRegistryLocation(QString(), QStringLiteral("Software\\Acme Tools"), QString())));
    EXPECT_EQ(QString(), ReadRegistryField(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Acme") + Sp +
                                           QStringLiteral("Tools,Version")));
    // Through a template, the token upper-cases the location.
    EXPECT_EQ(QStringLiteral("v4.2"), fill(QStringLiteral("v%ADVANCED_READ_FROM_REGISTRY:") + version + QLatin1Char('%')));
    RegistryStore::SetFolder(QString());
}

} // namespace
