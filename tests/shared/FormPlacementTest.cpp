#include "UiTestUtil.h"

#include "platform/IniFile.h"
#include "shared/ui/DialogBase.h"
#include "shared/ui/FormPlacement.h"

#include <QLineEdit>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QString kKey = QStringLiteral("Software\\Orvelt\\Vandor Relay\\FormPos");
const QString kSectionKey = kKey + QStringLiteral("\\Editing");

QString Stored(const QString &name) { return RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kSectionKey, name); }

class PlacementTest : public UiTest {
protected:
    // A dialog keeping its place under the Editing section.
    static DialogBase *NewDialog()
    {
        auto *dlg = new DialogBase;
        dlg->setObjectName(QStringLiteral("dlgEditing"));
        dlg->UsePlacement(kKey, QStringLiteral("Editing"));
        dlg->resize(300, 200);
        return dlg;
    }
};

TEST_F(PlacementTest, ClosingSavesWithVisibleFalseAndNoSecondSaveOnDestroy)
{
    DialogBase *dlg = NewDialog();
    dlg->show();
    dlg->move(40, 50);
    dlg->resize(320, 210);
    dlg->done(mrOK);
    EXPECT_EQ(Stored(QStringLiteral("Visible")), QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("FormVersion")), QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("ShowCmd")), QStringLiteral("1"));
    EXPECT_FALSE(Stored(QStringLiteral("PixelsPerInch")).isEmpty());
    const QStringList norm = Stored(QStringLiteral("NormPos")).split(QLatin1Char(','));
    ASSERT_EQ(norm.size(), 4);
    EXPECT_EQ(norm[2].toInt() - norm[0].toInt(), 320);
    EXPECT_EQ(norm[3].toInt() - norm[1].toInt(), 210);
    EXPECT_EQ(Stored(QStringLiteral("MinMaxPos")).split(QLatin1Char(',')).size(), 4);

    // The destroy does not save again (it would write Visible = 1).
    delete dlg;
    EXPECT_EQ(Stored(QStringLiteral("Visible")), QStringLiteral("0"));
}

TEST_F(PlacementTest, AFormStillOpenAtTheEndSavesFromItsDestroy)
{
    DialogBase *dlg = NewDialog();
    dlg->show();
    delete dlg;
    EXPECT_EQ(Stored(QStringLiteral("Visible")), QStringLiteral("1"));
}

TEST_F(PlacementTest, AFormNeverShownKeepsTheStoredPlacement)
{
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kSectionKey, QStringLiteral("NormPos"),
                               QStringLiteral("1,2,301,202"));
    DialogBase *dlg = NewDialog();
    dlg->done(mrCancel);
    delete dlg;
    EXPECT_EQ(Stored(QStringLiteral("NormPos")), QStringLiteral("1,2,301,202"));
    EXPECT_TRUE(Stored(QStringLiteral("Visible")).isEmpty());
}

TEST_F(PlacementTest, ShowingRestoresTheStoredSize)
{
    {
        DialogBase *dlg = NewDialog();
        dlg->show();
        dlg->resize(333, 222);
        dlg->done(mrOK);
        delete dlg;
    }
    DialogBase *dlg = NewDialog();
    EXPECT_EQ(dlg->size(), QSize(300, 200));
    dlg->show();
    // Position may be the window manager's choice; the size is ours.
    EXPECT_EQ(dlg->size(), QSize(333, 222));
    delete dlg;
}

// A window opens where it was closed, start after start: the place stored is
// the one the restore gives back, whatever frame the window manager draws
// around the window.
TEST_F(PlacementTest, TheWindowComesBackWhereItWasClosedAtEveryStart)
{
    QRect closedAt;
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(start);
        DialogBase *dlg = NewDialog();
        dlg->show();
        QApplication::processEvents();
        if (start == 1) {
            dlg->move(301, 177);   // where the user puts it
            QApplication::processEvents();
        } else {
            EXPECT_EQ(dlg->geometry(), closedAt);
            EXPECT_EQ(dlg->frameGeometry().topLeft(), QPoint(301, 177));
        }
        closedAt = dlg->geometry();
        dlg->done(mrOK);
        delete dlg;
    }
}

// What is stored is the window's own area, without the frame the window
// manager draws around it, and a stored place is given back as the window's
// own area: the same rectangle both ways, so that a frame the window manager
// adds only once the window shows does not move it at every start.
TEST_F(PlacementTest, TheStoredPlaceIsTheWindowsOwnAreaBothWays)
{
    DialogBase *dlg = NewDialog();
    dlg->show();
    QApplication::processEvents();
    dlg->setGeometry(QRect(303, 179, 320, 210));
    QApplication::processEvents();
    ASSERT_EQ(dlg->geometry(), QRect(303, 179, 320, 210));
    dlg->done(mrOK);
    delete dlg;
    EXPECT_EQ(Stored(QStringLiteral("NormPos")), QStringLiteral("303,179,623,389"));

    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kSectionKey, QStringLiteral("NormPos"),
                               QStringLiteral("420,250,740,460"));
    dlg = NewDialog();
    dlg->show();
    QApplication::processEvents();
    EXPECT_EQ(dlg->geometry(), QRect(420, 250, 320, 210));
    delete dlg;
}

// A dialog whose native window is replaced while it shows, as Qt replaces it
// when a control that draws through OpenGL (an HTML view) first shows in it.
class NativeWindowDialog : public DialogBase {
public:
    void ReplaceNativeWindow()
    {
        destroy();
        create();
    }
};

// Plays a window system whose new native window starts in the normal state
// (X11 does; the offscreen platform would keep the old window's state), at
// the place and size the window had.
class NormalStart : public QObject {
public:
    explicit NormalStart(QWidget *form) : m_form(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form && event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            m_form->windowHandle()->setWindowStates(Qt::WindowNoState);
        return false;
    }

private:
    QWidget *m_form;
};

// A window opens in the state it was closed in and keeps its state and place
// when its native window is replaced while it shows; un-maximised, it takes
// its stored place.
TEST_F(PlacementTest, AWindowKeepsItsStateAndPlaceWhenItsNativeWindowIsReplaced)
{
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised);
        RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kSectionKey, QStringLiteral("ShowCmd"),
                                   maximised ? QStringLiteral("3") : QStringLiteral("1"));
        RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kSectionKey, QStringLiteral("NormPos"),
                                   QStringLiteral("60,50,460,350"));
        RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kSectionKey, QStringLiteral("PixelsPerInch"),
                                   QString::number(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch())));
        auto *dlg = new NativeWindowDialog;
        dlg->setObjectName(QStringLiteral("dlgEditing"));
        dlg->UsePlacement(kKey, QStringLiteral("Editing"));
        dlg->resize(300, 200);
        const NormalStart normalStart(dlg);
        dlg->show();
        QApplication::processEvents();
        EXPECT_EQ(dlg->isMaximized(), maximised);

        dlg->ReplaceNativeWindow();
        QApplication::processEvents();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->isMaximized(), maximised);
        EXPECT_EQ(bool(dlg->windowHandle()->windowStates() & Qt::WindowMaximized), maximised);
        if (maximised)
            EXPECT_EQ(dlg->frameGeometry(), dlg->screen()->availableGeometry());
        else
            EXPECT_EQ(dlg->geometry(), QRect(60, 50, 400, 300));

        dlg->showNormal();
        QApplication::processEvents();
        EXPECT_EQ(dlg->geometry(), QRect(60, 50, 400, 300));
        if (maximised) {
            dlg->showMaximized();
            QApplication::processEvents();
        }
        dlg->done(mrOK);
        delete dlg;
        EXPECT_EQ(Stored(QStringLiteral("ShowCmd")), maximised ? QStringLiteral("3") : QStringLiteral("1"));
        EXPECT_EQ(Stored(QStringLiteral("NormPos")), QStringLiteral("60,50,460,350"));
    }
}

// A dialog without a stored place opens with its own area centred on its
// parent window at every opening, also after the user moved it. (Qt centres it
// by a frame size it guesses from the other windows, and takes its result as
// the frame's place once the dialog's frame is known: a parent without a frame
// shows the guess here.)
TEST_F(PlacementTest, ADialogWithoutAStoredPlaceOpensCentredOnItsParentEveryTime)
{
    QWidget parent(nullptr, Qt::FramelessWindowHint);
    parent.setGeometry(100, 80, 800, 600);
    parent.show();
    QApplication::processEvents();
    DialogBase dlg(&parent);
    dlg.resize(300, 200);
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(dlg.geometry(), QRect(350, 280, 300, 200));
        dlg.windowHandle()->setPosition(20 * opening, 30);   // the user moves it
        QApplication::processEvents();
        dlg.done(mrOK);
    }
}

// A dialog with a stored place that lives on between its openings opens
// where the user left it each time.
TEST_F(PlacementTest, AKeptDialogOpensWhereItWasClosedAtEveryOpening)
{
    QWidget parent;
    parent.setGeometry(100, 80, 800, 600);
    parent.show();
    QApplication::processEvents();
    DialogBase *dlg = NewDialog();
    dlg->setParent(&parent, dlg->windowFlags());
    QRect closedAt;
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        dlg->show();
        QApplication::processEvents();
        if (opening > 1) {
            EXPECT_EQ(dlg->geometry(), closedAt);
        }
        dlg->windowHandle()->setPosition(120 + 20 * opening, 130);   // the user moves it
        QApplication::processEvents();
        closedAt = dlg->geometry();
        dlg->done(mrOK);
    }
    EXPECT_EQ(closedAt, QRect(180, 130, 300, 200));
    delete dlg;
}

TEST_F(PlacementTest, OtherScreenResolutionRestoresNoPosition)
{
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kSectionKey, QStringLiteral("NormPos"),
                               QStringLiteral("10,10,510,410"));
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kSectionKey, QStringLiteral("PixelsPerInch"),
                               QStringLiteral("1"));
    DialogBase *dlg = NewDialog();
    dlg->show();
    EXPECT_EQ(dlg->size(), QSize(300, 200));
    delete dlg;
}

TEST_F(PlacementTest, HigherVersionIgnoresTheStoredPlacementOnceAndOverwritesIt)
{
    {
        DialogBase *dlg = NewDialog();
        dlg->show();
        dlg->resize(350, 250);
        dlg->done(mrOK);
        delete dlg;
    }
    DialogBase *dlg = NewDialog();
    dlg->Placement()->SetVersion(2);
    dlg->show();
    EXPECT_EQ(dlg->size(), QSize(300, 200));
    dlg->done(mrOK);
    EXPECT_EQ(Stored(QStringLiteral("FormVersion")), QStringLiteral("2"));
    EXPECT_EQ(Stored(QStringLiteral("NormPos")).split(QLatin1Char(','))[2].toInt() -
                  Stored(QStringLiteral("NormPos")).split(QLatin1Char(','))[0].toInt(),
              300);
    delete dlg;
}

TEST_F(PlacementTest, ActiveControlIsStoredAndFocusedAgain)
{
    auto build = [] {
        DialogBase *dlg = NewDialog();
        dlg->Placement()->SetOptions(fpState | fpPosition | fpActiveControl);
        auto *l = new QVBoxLayout(dlg);
        for (const char *name : {"edtFirst", "edtSecond"}) {
            auto *e = new QLineEdit(dlg);
            e->setObjectName(QLatin1String(name));
            l->addWidget(e);
        }
        return dlg;
    };
    {
        DialogBase *dlg = build();
        dlg->show();
        dlg->activateWindow();
        dlg->findChild<QLineEdit *>(QStringLiteral("edtSecond"))->setFocus();
        dlg->done(mrOK);
        delete dlg;
    }
    EXPECT_EQ(Stored(QStringLiteral("ActiveControl")), QStringLiteral("edtSecond"));
    DialogBase *dlg = build();
    dlg->show();
    dlg->activateWindow();
    EXPECT_EQ(dlg->focusWidget(), dlg->findChild<QLineEdit *>(QStringLiteral("edtSecond")));
    delete dlg;
}

TEST_F(PlacementTest, SizeLimitsAndPreventResize)
{
    QWidget form;
    form.resize(300, 200);
    FormPlacement placement(&form);
    WindowSizeLimits info;
    info.MinTrackWidth = 250;
    placement.SetMinMaxInfo(info);
    EXPECT_EQ(form.minimumWidth(), 250);
    EXPECT_EQ(form.minimumHeight(), 0);
    EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    placement.SetPreventResize(true);
    EXPECT_EQ(form.minimumSize(), QSize(300, 200));
    EXPECT_EQ(form.maximumSize(), QSize(300, 200));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    placement.SetPreventResize(false);
    EXPECT_EQ(form.minimumWidth(), 250);
    EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(PlacementTest, IniFileStoreAndDefaultSection)
{
    const QString file = TempPath(QStringLiteral("place.ini"));
    {
        QWidget form;
        FormPlacement placement(&form);
        placement.SetIniFileName(file);
        form.resize(280, 180);
        form.show();
        placement.FormCloseQuery();
    }
    IniFile ini(file);
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString(QStringLiteral("QWidget"), QStringLiteral("Visible"), QString()), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("QWidget"), QStringLiteral("FormVersion"), QString()), QStringLiteral("0"));
}

} // namespace
