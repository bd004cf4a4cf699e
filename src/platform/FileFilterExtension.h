#pragma once
#include <QString>

// A name chosen in a save dialog without an extension gets the extension of
// the filter the user chose there (Qt's form, "Text files (*.txt)"); a name
// with an extension, or a filter without a plain "*.ext", leaves it as it is.
QString AddFilterExtension(const QString &fileName, const QString &selectedFilter);
