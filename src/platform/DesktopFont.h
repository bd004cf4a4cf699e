#pragma once
// The desktop's normal text font, as the platform theme gives it to the
// application.

// Its size in points (10 when the platform names none).
int DesktopFontPointSize();
