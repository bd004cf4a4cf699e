#pragma once
#include <QString>
#include <QStringList>

// A name chosen in a save dialog without an extension gets the extension of
// the filter the user chose there (Qt's form, "Text files (*.txt)"); a name
// with an extension, or a filter without a plain "*.ext", leaves it as it is.
QString AddFilterExtension(const QString &fileName, const QString &selectedFilter);

// The patterns of a filter in Qt's form: "Pages (*.htm *.html)" gives
// "*.htm" and "*.html"; a filter without parentheses is its own patterns.
QStringList FilterPatterns(const QString &qtFilter);
