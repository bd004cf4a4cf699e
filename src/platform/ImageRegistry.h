#pragma once
#include <QIcon>

// The program's numbered image lists. Windows ask for an icon by list and number;
// a number with no image gives an empty icon.
enum class ImageList { Buttons, Grid, Tree, Toolbar };

class ImageRegistry {
public:
    static QIcon Icon(ImageList list, int index);
    static int Count(ImageList list);
    // Registers an icon at a number (used when the windows load their glyphs).
    static void Register(ImageList list, int index, const QIcon &icon);
};
