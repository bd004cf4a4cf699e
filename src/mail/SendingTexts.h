#pragma once
// Small text routines of the sending road: names of the sending methods,
// the charset parameter of a content type, and the parts of an address text.
// General text routines (deleting a text, dropping or keeping the first
// characters) are the shared ones of shared/GeneralRoutines.h.

#include <QString>

// 1 "Local Mail Program", 3 "Mail Account", 4 "SMTP", 5 "SMTP Server"; any other code Default.
QString SendMethodToName(int Code, const QString &Default);
// "; charset=" + the set in double quotes; empty for an empty set or "-".
QString GetCharsetParameter(const QString &CharSet);
// Trimmed; empty when it holds "@"; one leading and one trailing double quote
// removed (a name quoted by FormatNameAddress also loses its escapes).
QString CleanNamePart(const QString &S);
// S unchanged without "<"; else every ">" removed, everything up to and
// including the first "<" removed, trimmed.
QString ExtractAddressPart(const QString &S);
// CleanNamePart of the text before the first "<" (of the whole text when
// there is none).
QString ExtractDisplayNamePart(const QString &S);
