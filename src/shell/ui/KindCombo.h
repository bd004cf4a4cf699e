#pragma once
#include <QComboBox>
#include <functional>

// A drop-down list whose item texts are kind numbers: the items and the
// closed box show each number's caption and image instead of the number.
class KindCombo : public QComboBox {
    Q_OBJECT
public:
    using CaptionFn = std::function<QString(int kind)>;
    using ImageFn = std::function<int(int kind)>;

    KindCombo(CaptionFn caption, ImageFn image, QWidget *parent = nullptr);
    // The caption the closed box shows.
    QString CurrentCaption() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int kindAt(int index) const;
    CaptionFn m_caption;
    ImageFn m_image;
};
