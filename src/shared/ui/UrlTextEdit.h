#pragma once
#include <QList>
#include <QPair>
#include <QTextEdit>

// A plain-text editor that marks web addresses in its text (blue, underlined)
// and reports a left click on one through OnUrlClick. Without a handler, a
// read-only editor opens the clicked address with the desktop's program for
// it; an editable one does nothing.
class UrlTextEdit : public QTextEdit {
    Q_OBJECT
    Q_PROPERTY(bool UrlDetect READ UrlDetect WRITE SetUrlDetect)
public:
    explicit UrlTextEdit(QWidget *parent = nullptr);

    bool UrlDetect() const { return m_urlDetect; }
    void SetUrlDetect(bool value);

    // The addresses of Text as (start, length) ranges.
    static QList<QPair<int, int>> FindUrls(const QString &text);
    // The address at a character position of the text, empty when none.
    QString UrlAt(int position) const;

Q_SIGNALS:
    void OnUrlClick(QObject *sender, const QString &urlText);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void MarkUrls();

    bool m_urlDetect = true;
};
