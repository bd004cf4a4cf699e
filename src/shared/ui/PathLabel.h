#pragma once
#include <QLabel>

// A one-line label for a file path: a path too wide for the label has middle
// folders replaced by "..."; with TruncateOnly the text is cut at its end.
class PathLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool TruncateOnly READ TruncateOnly WRITE SetTruncateOnly)
public:
    explicit PathLabel(QWidget *parent = nullptr);

    bool TruncateOnly() const { return m_truncateOnly; }
    void SetTruncateOnly(bool value);

    // The text as the label shows it in Width pixels.
    QString ShownText(int width) const;
    // Path shortened to Width: folders after the first part are replaced by
    // "..." from the left until it fits ("/home/.../docs/file.txt"); when
    // even the first part, "..." and the file name do not fit, the end is cut.
    static QString ShortenPath(const QFontMetrics &fm, const QString &path, int width);
    // Text cut at its end with "..." to Width ("..." alone when nothing fits).
    static QString TruncateEnd(const QFontMetrics &fm, const QString &text, int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_truncateOnly = false;
};

// A label that opens its Link (a web address or file) when clicked; the hint
// shows the link.
class LinkLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Link READ Link WRITE SetLink)
public:
    explicit LinkLabel(QWidget *parent = nullptr);
    LinkLabel(const QString &caption, QWidget *parent);

    QString Link() const { return m_link; }
    void SetLink(const QString &link);

Q_SIGNALS:
    // After the link was opened (or when there is none).
    void OnClick();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_link;
};
