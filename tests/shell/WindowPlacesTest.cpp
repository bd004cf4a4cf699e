// The places that messages send the user to are there as the messages name
// them: each step of "Tools>Options, Sending, Settings..." is a menu of the
// main window, an item of it, a tab of the dialog the item opens and a
// button on that tab. And no text of the program names such a place on its
// own, past the table the steps are checked in.
#include "ShellFixture.h"
#include "WhenShown.h"
#include "WindowTexts.h"
#include "settings/WindowPlaces.h"
#include <QAbstractButton>
#include <QDialog>
#include <QDirIterator>
#include <QMenuBar>
#include <QTabWidget>

namespace {

// A caption as a place names it: without its mnemonic and without the
// "..." of an item that opens a window.
QString PlaceCaption(const QString &caption)
{
    QString text = ShownText(caption);
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    return text;
}

// The visible item of Menus reached through the captions of Path, each but
// the last a menu; none when a step is missing.
QAction *MenuItem(const QList<QAction *> &menus, const QStringList &path)
{
    QList<QAction *> items = menus;
    for (int i = 0; i < path.size(); ++i) {
        QAction *found = nullptr;
        for (QAction *item : std::as_const(items))
            if (item->isVisible() && !item->isSeparator() && PlaceCaption(item->text()) == path[i])
                found = item;
        if (!found || (i + 1 < path.size() && !found->menu()))
            return nullptr;
        if (i + 1 == path.size())
            return found;
        Q_EMIT found->menu()->aboutToShow();
        items = found->menu()->actions();
    }
    return nullptr;
}

// The steps found in Dialog: its visible tab of the first caption, then a
// button of that tab a user can click, of the second.
QStringList StepsFound(QDialog &dialog, const QStringList &steps)
{
    QStringList found;
    auto *tabs = dialog.findChild<QTabWidget *>();
    if (!tabs || steps.isEmpty())
        return found;
    int tab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i) && tabs->isTabEnabled(i) && PlaceCaption(tabs->tabText(i)) == steps[0])
            tab = i;
    if (tab < 0)
        return found;
    found << steps[0];
    tabs->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    if (steps.size() < 2)
        return found;
    for (QAbstractButton *button : tabs->widget(tab)->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->isEnabled() && ShownText(button->text()) == steps[1]) {
            found << steps[1];
            break;
        }
    return found;
}

class WindowPlacesTest : public StartedProgramTest {};

TEST_F(WindowPlacesTest, EveryPlaceTheMessagesNameIsInTheWindows)
{
    // The settings under which the messages name their places: messages
    // that come from a POP server (the Inbox tab's button then reads
    // "Settings..."), replies sent through an SMTP server.
    W().show();
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    Options().SendMethod = smSMTP;
    for (const QLatin1String &place : WindowPlaces::All) {
        SCOPED_TRACE(place.data());
        const QStringList steps = QString(place).split(QStringLiteral(", "));
        QAction *item = MenuItem(W().menuBar()->actions(), steps[0].split(QLatin1Char('>')));
        if (!item) {
            ADD_FAILURE() << "no menu item " << steps[0].toStdString();
            continue;
        }
        if (steps.size() == 1)
            continue;
        QStringList found;
        WhenShown<QDialog>([&](QDialog &dialog) {
            found = StepsFound(dialog, steps.mid(1));
            dialog.reject();
        });
        item->trigger();
        EXPECT_EQ(found, steps.mid(1));
        EXPECT_TRUE(prompter.calls().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    }
}

// A text that names a menu path ("View>Options", "File > Back Up") of its
// own would escape the check above: every one comes from the table.
TEST(WindowPlacesSource, NoTextNamesAMenuPathOfItsOwn)
{
    const QString source = QDir::cleanPath(QStringLiteral(VR_TEST_DATA_DIR "/../../src"));
    const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    const QRegularExpression path(QStringLiteral("\\b[A-Z][a-z]+ ?> ?[A-Z][a-z]+"));
    QStringList own;
    QDirIterator it(source, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        ++files;
        if (file.endsWith(QLatin1String("/settings/WindowPlaces.h")))
            continue;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString quoted = m.next().captured(1);
            if (path.match(quoted).hasMatch())
                own << QDir(source).relativeFilePath(file) + QStringLiteral(": ") + quoted;
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_EQ(own, QStringList());
}

} // namespace
