#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;

// The borderless start-up picture with the program's version, shown while
// the database opens.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    ~SplashScreen() override;

    void FormCreate();
    // Shows the window centred on the screen and paints it at once.
    void ShowAndPaint();

    // The picture; the about box shows it too.
    static constexpr QSize PictureSize{416, 173};
    static QPixmap SplashPicture();
    // The picture as the starting program shows it, saying what it does.
    static QPixmap LoadingPicture();

    QLabel *Splash = nullptr;
    QLabel *lblversion = nullptr;
    QLabel *lblversion2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// The splash window while it exists; nullptr once freed.
extern SplashScreen *theSplashScreen;
