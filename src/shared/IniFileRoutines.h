#pragma once
// Additions to IniFile: text values of any length split over several keys,
// whole sections read and written as string lists, one-call reads and writes
// of a single value in a named file, and tilde quoting.
//
// Long-value format of a value Name: the value is cut into chunks of 1000
// characters; chunk 1 is stored under Name, chunk k under Name + "_" + k, each
// as "~" + chunk + "~"; the key after the last chunk holds "E~N~D". An empty
// value is Name=E~N~D alone.
//
// Line breaks: an INI line cannot hold CR or LF. The writers here store a
// value that holds either as "\~" followed by the value with "\" written as
// "\\", CR as "\r" and LF as "\n"; the readers undo it. A value that itself
// begins with "\~" is stored the same way, so every value reads back exactly;
// values without line breaks are stored unchanged.

#include "platform/IniFile.h"
#include <QString>
#include <QStringList>

extern const QString IniLongValueEnd; // "E~N~D"

// Writes Value in the long-value format. Keys left from an earlier, longer
// value stay; readers stop at the end marker.
void IniWriteLongString(IniFile &Ini, const QString &Section, const QString &Name, const QString &Value);
// The value written by IniWriteLongString; empty when never written. Reading
// stops at the end marker, at a missing or empty key, or after 50000 keys.
QString IniReadLongString(const IniFile &Ini, const QString &Section, const QString &Name);
// Clears List and adds the non-empty values of the section, in file order,
// as the value alone or as key + "=" + value (WithNames).
void IniReadSectionToList(QStringList &List, const IniFile &Ini, const QString &Section, bool WithNames);
// Erases the section; then (when List is given) writes each item: as
// name = value (AsNameValue; the first value for each name) or under the key
// Prefix + "_" + (index + 1).
void IniWriteListToSection(const QStringList *List, IniFile &Ini, const QString &Section, bool AsNameValue,
                           const QString &Prefix);
// One string of the named INI file; Default when missing or on any error.
QString IniReadStringFromFile(const QString &FileName, const QString &Section, const QString &Key,
                              const QString &Default);
// Writes one string into the named INI file (created when missing); errors
// are swallowed, and a file that cannot be read is left alone.
void IniWriteStringToFile(const QString &FileName, const QString &Section, const QString &Key,
                          const QString &Value);

// "~" + S + "~" for a non-empty S; empty stays empty.
QString QuoteTilde(const QString &S);
// One leading and then one trailing "~" removed, when present.
QString UnquoteTilde(const QString &S);

// The stored form of a value that may hold line breaks, and back (see above).
QString IniEncodeValue(const QString &Value);
QString IniDecodeValue(const QString &Stored);
// A one-line value as written so that IniFile::ReadString gives it back:
// reading trims characters up to code 32 from both ends and takes a pair of
// quotes off a value that begins and ends with the same quote, so such a
// value is written in double quotes; any other value as it is. The list
// writer above writes its values this way.
QString IniQuoteValue(const QString &Value);
