#pragma once
// The font a reply's text is written in where the message names none: the
// one chosen in the Options (DefaultFontName, DefaultFontSize), else the
// desktop's normal font and size. The reply editor shows text in it and the
// message names it when it is sent; the windows that show a reply's HTML
// before it is written (a response's or quick text's HTML page, the
// preview) show it so too.
#include <QString>

struct ReplyFont {
    QString family;   // a family name as readers find it (no foundry)
    int points = 0;
};

ReplyFont ReplyDefaultFont();
