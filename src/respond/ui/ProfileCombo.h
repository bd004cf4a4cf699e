#pragma once
// The profile chooser of the respond windows: items are profile indexes,
// each drawn as the profile's name (" *" after the default one) beside the
// profile glyph, in rows of 18 pixels.
#include <QComboBox>
#include <QIcon>

class QStyleOptionComboBox;

class ProfileCombo : public QComboBox {
    Q_OBJECT
public:
    explicit ProfileCombo(QWidget *parent = nullptr);
    // Refills the items with the active profiles, keeping the chosen one.
    void Fill();
    // The profile's name as the list shows it.
    static QString Caption(int profileIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Paints a closed combo with Text and Icon in place of its item's text.
void PaintClosedCombo(QComboBox *combo, QStyleOptionComboBox &option, const QString &text, const QIcon &icon);
