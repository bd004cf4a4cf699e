#pragma once
// Locations held by the advanced fields: file paths, registry locations
// (root\key path,value name) and INI locations (file[section]key). Inside a
// field token a space would turn into "_", so locations keep their spaces as
// the code-page character 0x97.
//
// Field tokens upper-case their parameters, while file names on this system
// are case-sensitive: file paths are therefore found without regard to case,
// one component at a time, and "\" is read as a separator.

#include "platform/RegistryStore.h"

#include <QString>

// The space stand-in written into locations (0x97 of the code page).
extern const QChar LocationSpaceChar;

QString EncodeLocationSpaces(const QString &Text);
// Turns the stand-in (and the C1 control of the same code) back into spaces.
QString DecodeLocationSpaces(const QString &Text);

QString BuildRegistryLocation(const QString &Root, const QString &KeyPath, const QString &ValueName);
void ParseRegistryLocation(const QString &Location, RegRoot &Root, QString &KeyPath, QString &ValueName);
QString BuildIniLocation(const QString &FileName, const QString &Section, const QString &Key);
void ParseIniLocation(const QString &Location, QString &FileName, QString &Section, QString &Key);

// The path with a leading folder field (ADVANCED_VDR_APPLICATION_FOLDER,
// ADVANCED_VDR_SETTINGS_FOLDER, ADVANCED_DOCUMENTS_FOLDER, with or without
// "%" signs) replaced by its folder.
QString ExpandFolderFields(const QString &Path);
// The existing file or folder the path names when its components are
// compared without regard to case ("\" counts as "/"); the path with "/"
// separators when nothing matches.
QString ResolvePathIgnoringCase(const QString &Path);

// The string value named by a registry location; empty when missing.
QString ReadRegistryField(const QString &Location);
// The value named by an INI location; empty when missing.
QString ReadIniFileField(const QString &Location);
