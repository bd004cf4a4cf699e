/*
 * Picks the reply font, choosing family and size separately, so one can come from the Options and
 * the other from the desktop.
 */
#include "settings/ReplyFont.h"

#include "platform/DesktopFont.h"
#include "settings/LiveSettings.h"
#include "shared/HtmlText.h"

ReplyFont ReplyDefaultFont()
{
    const LiveSettings &o = Options();
    ReplyFont font;
    font.family = o.DefaultFontName.isEmpty() ? DesktopFontFamily() : FontFamilyName(o.DefaultFontName);
    font.points = o.DefaultFontSize > 0 ? o.DefaultFontSize : DesktopFontPointSize();
    return font;
}
