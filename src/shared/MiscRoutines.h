#pragma once
// Small helpers of the shared library: shell folders, deleting files, reading
// a named field out of a web-form message, and three user-interface helpers
// (character at a point, text drops, right-click selection in trees).

#include <QString>
#include <QStringList>
#include <Qt>

class QMimeData;

// ---- Shell, registry and text helpers ----------------------------------------

// A shell folder by its name ("Personal" for the documents folder, "Desktop",
// "My Pictures", "My Music", "My Video", "AppData", "Local AppData", any
// case): the registry stand-in's value under HKEY_CURRENT_USER
// "\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders" when
// set, otherwise the matching standard folder; empty for other names.
QString GetShellFolderPath(const QString &Name);

// Deletes the files of a ";"-separated list (one final "\" or "/" of the whole
// text dropped first; wildcards in a name are expanded; folders are never
// deleted): to the trash when AllowUndo, after a question when Confirm, with
// error messages when ShowErrors. True when every file went and the user did
// not cancel.
bool ShellDeleteFiles(const QString &Files, bool AllowUndo, bool Confirm, bool Silent, bool ShowErrors);
// ShellDeleteFiles without trash and without question; false also when
// anything raises.
bool DeleteFilesQuietly(const QString &Files, bool ShowErrors);

// Line without leading tabs, blanks, "*" and "-" (and trailing ones when AlsoEnd).
QString TrimFieldLine(const QString &Line, bool AlsoEnd);

// The value of a line "FieldName" + Separator + value in a message written by
// a web form (leading blanks, tabs, "*" and "-" of a line are ignored; the
// name matches in any case; the value is trimmed). With
// TreatMultipleSpacesAsDelimiters a line is also split at its first run of
// three blanks, the part after being read as a further line. Every step goes
// to the debug log under "ReadMessageFieldFromText". Empty when the field is
// not found or FieldName is empty; never raises.
QString ReadMessageFieldFromText(const QString &FieldName, const QString &Separator, const QString &Text,
                                 bool TreatMultipleSpacesAsDelimiters);

// ---- User-interface helpers --------------------------------------------------------

