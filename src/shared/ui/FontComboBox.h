#pragma once
#include <QComboBox>
#include <QHash>

// A combo box of the installed font families, each drawn in its own typeface,
// with a "TT" mark for scalable (outline) fonts. Each family is listed once,
// by the name a reader of a message finds it by: Qt's "Nimbus Sans [URW ]"
// and "Nimbus Sans [UKWN]" (one family from two foundries) are "Nimbus Sans".
class FontComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(bool TTonly READ TTonly WRITE SetTTonly)
    Q_PROPERTY(bool UseItemFont READ UseItemFont WRITE SetUseItemFont)
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
public:
    explicit FontComboBox(QWidget *parent = nullptr);

    // Only scalable outline fonts are listed.
    bool TTonly() const { return m_ttOnly; }
    void SetTTonly(bool value);
    bool UseItemFont() const { return m_useItemFont; }
    void SetUseItemFont(bool value);
    // The selected family; empty when none. Writing selects the item of that
    // name, or none.
    QString FontName() const;
    void SetFontName(const QString &name);
    // Lists these families, named as QFontDatabase::families() names them,
    // in place of the installed ones (a test's own set of fonts).
    void SetInstalledFamilies(const QStringList &families);

    // Whether a family is an outline (TrueType-like) font.
    static bool IsTrueType(const QString &family);
    // Whether a family draws symbols in place of letters (a dingbat or a
    // symbol font): its name is shown in the control's font.
    static bool IsSymbolFont(const QString &family);
    // A few of a symbol font's own glyphs, shown after its name.
    QString SymbolSample(const QString &family) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Reload();

    QStringList m_installed;   // empty: the fonts installed
    bool m_ttOnly = false;
    bool m_useItemFont = true;
    QString m_fontName;
    mutable QHash<QString, QString> m_symbolSamples;
};
