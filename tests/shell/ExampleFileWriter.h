#pragma once
// Writes the example folder that is delivered beside the program: the example
// responses and quick texts as record files, the body files some of them load,
// and the example product's picture. resources/Example holds its output; the
// example data test compares the two, and rewrites the folder when the
// environment variable VR_WRITE_EXAMPLE_FILES names it.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes every example file into Folder (which must exist); the names written.
QStringList WriteExampleFiles(const QString &Folder);

// A GIF89a picture of the given palette indexes (Width * Height of them);
// index 0 is transparent when Transparent0 is set.
QByteArray EncodeGif(int Width, int Height, const QByteArray &Indexes, const QList<unsigned> &Palette,
                     bool Transparent0);
