#pragma once
// The profile chooser of the respond windows: items are profile indexes,
// each drawn as the profile's name (" *" after the default one) beside the
// profile glyph, in rows of 18 pixels. Also the filling of their product
// chooser.
#include <QComboBox>
#include <QIcon>

class CheckedComboBox;
class QStyleOptionComboBox;

class ProfileCombo : public QComboBox {
    Q_OBJECT
public:
    explicit ProfileCombo(QWidget *parent = nullptr);
    // Refills the items with the active profiles, keeping the chosen one.
    void Fill();
    // The chosen profile's Index; the default profile's when the chooser is
    // not Shown or no profile is chosen.
    int ChosenProfile(bool Shown) const;
    // The profile's name as the list shows it.
    static QString Caption(int profileIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Refills a product chooser with the products' names, checking those of
// Kept (a comma list) that are still there.
void FillProductChooser(CheckedComboBox *Combo, const QString &Kept);

// Paints a closed combo with Text and Icon in place of its item's text.
void PaintClosedCombo(QComboBox *combo, QStyleOptionComboBox &option, const QString &text, const QIcon &icon);
