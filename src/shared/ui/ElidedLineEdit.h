#pragma once
#include <QLineEdit>

// A read-only line edit that shows a text too long for it with "..." at the
// end while it does not have the focus, and the whole text as its tool tip.
// text() is always the whole text; with the focus the edit scrolls and
// selects as any line edit does.
class ElidedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidedLineEdit(QWidget *parent = nullptr);

    // True while the text does not fit and is shown cut with "...".
    bool IsElided() const;
    // The text as it is drawn now.
    QString ShownText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the text is drawn: the edit's contents less its text margins and
    // the space a line edit keeps on each side of its text.
    QRect TextRect() const;
};
