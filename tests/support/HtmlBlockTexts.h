#pragma once
// What a reader that lays HTML out in blocks (Qt's own text document, no
// engine of ours) shows of a message: the text of each paragraph, list item
// and table cell in order, a picture as U+FFFC, no-break spaces as spaces,
// runs of blanks as one and none at either end; blocks that show nothing are
// left out.
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

inline QStringList HtmlBlockTexts(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text().replace(QChar(0xA0), QLatin1Char(' ')).simplified();
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}
