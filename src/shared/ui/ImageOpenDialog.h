#pragma once
#include <QObject>
#include <QStringList>

// The open-file dialog of the image choosers: a chooser through the Prompter
// with a caption, folder and filter. ShowPlacesBar and DefaultView say how
// the dialog should look; the desktop's chooser decides what it can show.
class ImageOpenDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ShowPlacesBar READ ShowPlacesBar WRITE SetShowPlacesBar)
    Q_PROPERTY(int DefaultView READ DefaultView WRITE SetDefaultView)
public:
    enum ImageOpenDialogView { ovLargeIcon, ovSmallIcon, ovList, ovReport, ovThumbnails, ovTile };
    Q_ENUM(ImageOpenDialogView)

    explicit ImageOpenDialog(QObject *parent = nullptr) : QObject(parent) {}

    bool ShowPlacesBar() const { return m_showPlacesBar; }
    void SetShowPlacesBar(bool value) { m_showPlacesBar = value; }
    int DefaultView() const { return m_defaultView; }
    void SetDefaultView(int value) { m_defaultView = value; }

    QString Title;
    QString InitialDir;
    // "Text (*.txt)|*.txt|All files (*.*)|*.*" or Qt's form.
    QString Filter;
    bool AllowMultiSelect = false;

    // The chosen file (the first of Files); set before Execute it names the
    // file to start on (its folder is the initial folder when none is set).
    QString FileName;
    QStringList Files;

    // Shows the chooser; true when a file was chosen.
    bool Execute();

private:
    bool m_showPlacesBar = true;
    int m_defaultView = ovLargeIcon;
};
