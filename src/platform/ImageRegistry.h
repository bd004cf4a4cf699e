#pragma once
#include <QIcon>
#include <QSize>

// The program's numbered image lists. Windows ask for an icon by list and number;
// a number with no image gives an empty icon.
//   Buttons   the button glyphs: 0 OK, 1 Cancel, 2 Help, 3 Yes, 4 No, 5 Close,
//             6 Abort, 7 Retry, 8 Ignore, 9 All
//   Grid      the main window's general image list, shared by its grids, lists,
//             combo boxes, menus, tabs and the other windows' lists
//   Tree      the images of the main window's mode tree
//   Toolbar   the main toolbar's images, one per button in the toolbar's
//             order: 0 Download New, 1 Process Messages, 2 Send Messages,
//             3 New Message, 4 View Message, 5 Reply, 6 Forward, 7 Pending,
//             8 Archive, 9 Delete, 10 Edit Contact, 11 Email Contact,
//             12 Delete Contact, 13 Responses, 14 Quick Text, 15 Options,
//             16 Help, 17 Tutorial, 18 Support
//   Reminder  the follow-up flag glyphs: 0..6 for flags 1..7, 7 for "no flag"
// The images come from the program's resources (":/icons/<list>/<number>.svg"),
// each read the first time it is asked for; Register replaces or adds one.
enum class ImageList { Buttons, Grid, Tree, Toolbar, Reminder };

class ImageRegistry {
public:
    static QIcon Icon(ImageList list, int index);
    static int Count(ImageList list);
    // Registers an icon at a number (used when the windows load their glyphs).
    static void Register(ImageList list, int index, const QIcon &icon);
    // The size the list's images are drawn at (16 x 16; the toolbar's 24 x 24).
    static QSize IconSize(ImageList list);
    // Whether the list has an image at the number.
    static bool HasImage(ImageList list, int index);
};
