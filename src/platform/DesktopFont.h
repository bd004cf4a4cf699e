#pragma once
// The desktop's normal text font, as the platform theme gives it to the
// application.
#include <QString>

// Its size in points (10 when the platform names none).
int DesktopFontPointSize();
// The installed family that draws it (the platform may name an alias such
// as "Sans Serif").
QString DesktopFontFamily();
