#pragma once
#include <QString>

// Where the program keeps its files. Every folder returned ends with "/".
namespace Folders {
// The per-user data folder: the generic data location + "Orvelt/Vandor Relay/".
// Created on demand; falls back to the program folder when it cannot be made.
QString GetUserAppDataFolder(bool local = true);
// The folder of the program file (where "resources" and the read-only files live).
QString ProgramFolder();
// Tests and the main block may point the program folder elsewhere.
void SetProgramFolder(const QString &folder);
// The program's read-only resource folder: ProgramFolder() + "resources/", or
// the source tree's resources folder when running from a build folder.
QString ResourcesFolder();
// Appends "/" unless the text already ends in "/" or "\"; empty stays empty.
QString WithTrailingSlash(const QString &path);
// Turns stored "\" separators into "/".
QString NormalizePath(const QString &path);
}
