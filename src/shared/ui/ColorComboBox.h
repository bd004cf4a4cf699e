#pragma once
#include <QColor>
#include <QComboBox>
#include <QList>

// A combo box of sixteen named colours and "Custom...", which opens the
// colour dialog. The colour is both ColorValue (the program's colour value,
// 0x00BBGGRR) and HTMLcolor ("#RRGGBB").
class ColorComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString HTMLcolor READ HTMLcolor WRITE SetHTMLcolor)
    Q_PROPERTY(int ColorValue READ ColorValue WRITE SetColorValue)
    Q_PROPERTY(bool ShowText READ ShowText WRITE SetShowText)
    Q_PROPERTY(QString ColorFile READ ColorFile WRITE SetColorFile)
public:
    enum { CustomIndex = 16 };

    explicit ColorComboBox(QWidget *parent = nullptr);

    QString HTMLcolor() const { return m_htmlColor; }
    // Upper-cased; empty counts as "#000000"; a text whose red, green and blue
    // pairs cannot be read gives white and reads back "#FFFFFF".
    void SetHTMLcolor(const QString &value);
    int ColorValue() const { return m_colorValue; }
    // Selects the named item of the colour, else makes it the custom item.
    void SetColorValue(int color);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool value);
    // A file that keeps the colour dialog's custom colours ("ColorA=BBGGRR"
    // lines); empty keeps none.
    QString ColorFile() const { return m_colorFile; }
    void SetColorFile(const QString &value) { m_colorFile = value; }

    // The colour of an item (the custom item's current colour at 16).
    int ItemColor(int index) const;
    static QString ColorName(int index);
    // The colour as "#RRGGBB" (system colours as their current RGB).
    static QString ColorToHtml(int color);
    // Reads "#RRGGBB" (upper or lower case, the "#" not checked); false when
    // a pair is missing or no hexadecimal number.
    static bool HtmlToColor(const QString &html, int &color);
    // The custom colours of the colour dialog: from the file when it reads,
    // else the defaults.
    static QList<QColor> LoadCustomColors(const QString &fileName);
    static bool SaveCustomColors(const QString &fileName, const QList<QColor> &colors);

Q_SIGNALS:
    // After the user chose a colour.
    void OnChange(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ItemChosen(int index);
    static QString ColorText(int color);

    QString m_htmlColor = QStringLiteral("#000000");
    int m_colorValue = 0;
    bool m_showText = true;
    QString m_colorFile;
};
