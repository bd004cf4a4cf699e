#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class IniFile;
class QWidget;

// Keeps a window's state, size and position (and optionally its focused
// control) between runs, in the registry store or an INI file, and enforces
// minimum and maximum sizes.
//
// The placement restores when its form is shown (it watches the form's show
// events itself). Saving needs the form's help: the form calls
// FormCloseQuery() once a close has been allowed and FormDestroy() while it
// is being destroyed. DialogBase does both for every dialog; a main window that
// is not a dialog calls them from its closeEvent and destructor.
//
// A window manager that ignores positions (Wayland) leaves the window where it
// puts it; the stored values are still written and read.

enum PlacementOption { fpState = 0x1, fpPosition = 0x2, fpActiveControl = 0x4 };
using PlacementOptions = int;

enum PlacementStoreRoot { prCurrentUser, prLocalMachine, prCurrentConfig, prClassesRoot, prUsers, prDynData };

// The size limits of a window; all 0 is "empty" (no limits of our own).
struct WindowSizeLimits {
    int MaxPosLeft = 0;
    int MaxPosTop = 0;
    int MaxSizeHeight = 0;
    int MaxSizeWidth = 0;
    int MaxTrackHeight = 0;
    int MaxTrackWidth = 0;
    int MinTrackHeight = 0;
    int MinTrackWidth = 0;
    bool IsEmpty() const;
    bool operator==(const WindowSizeLimits &o) const;
    bool operator!=(const WindowSizeLimits &o) const { return !(*this == o); }
};

class FormPlacement : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString IniFileName READ IniFileName WRITE SetIniFileName)
    Q_PROPERTY(QString IniSection READ IniSection WRITE SetIniSection)
    Q_PROPERTY(int Options READ Options WRITE SetOptions)
    Q_PROPERTY(bool PreventResize READ PreventResize WRITE SetPreventResize)
    Q_PROPERTY(int RegistryRoot READ RegistryRoot WRITE SetRegistryRoot)
    Q_PROPERTY(bool UseRegistry READ UseRegistry WRITE SetUseRegistry)
    Q_PROPERTY(int Version READ Version WRITE SetVersion)

public:
    // The form is the owner; Options default to fpState + fpPosition.
    explicit FormPlacement(QWidget *form);
    ~FormPlacement() override;

    bool Active() const { return m_active; }
    void SetActive(bool value) { m_active = value; }
    QString IniFileName() const { return m_iniFileName; }
    void SetIniFileName(const QString &value) { m_iniFileName = value; }
    QString IniSection() const { return m_iniSection; }
    void SetIniSection(const QString &value) { m_iniSection = value; }
    PlacementOptions Options() const { return m_options; }
    void SetOptions(PlacementOptions value) { m_options = value; }
    bool PreventResize() const { return m_preventResize; }
    void SetPreventResize(bool value);
    int RegistryRoot() const { return m_registryRoot; }
    void SetRegistryRoot(int value) { m_registryRoot = value; }
    bool UseRegistry() const { return m_useRegistry; }
    void SetUseRegistry(bool value) { m_useRegistry = value; }
    int Version() const { return m_version; }
    void SetVersion(int value) { m_version = value; }
    const WindowSizeLimits &MinMaxInfo() const { return m_minMax; }
    void SetMinMaxInfo(const WindowSizeLimits &info);

    // The key path (registry) or file name (INI) and the section actually used:
    // the properties, or their defaults when empty.
    QString StoreName() const;
    QString SectionName() const;

    // Saves now. Does nothing while Active and no restore has run yet, so a
    // form that never showed keeps the placement stored before.
    void SaveFormPlacement();
    // Restores now (the form's show does this).
    void RestoreFormPlacement();

    // Values in a section of the store, or in the component's own section.
    virtual QString ReadString(const QString &section, const QString &name, const QString &def);
    virtual void WriteString(const QString &section, const QString &name, const QString &value);
    int ReadInteger(const QString &name, int def);
    void WriteInteger(const QString &name, int value);

    // The form's close was allowed: save (the stored "Visible" is false).
    void FormCloseQuery();
    // The form is being destroyed: save unless a save has run since the last
    // restore (the stored "Visible" is true).
    void FormDestroy();

Q_SIGNALS:
    void OnSavePlacement(QObject *sender);
    void OnRestorePlacement(QObject *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void SavePlacement();
    virtual void RestorePlacement();

private:
    struct Store;
    bool OpenStore(bool forWriting);
    void CloseStore();
    QString StoreRead(const QString &section, const QString &name, const QString &def);
    void StoreWrite(const QString &section, const QString &name, const QString &value);
    void ApplySizeLimits();

    QPointer<QWidget> m_form;
    bool m_active = true;
    QString m_iniFileName;
    QString m_iniSection;
    PlacementOptions m_options = fpState | fpPosition;
    bool m_preventResize = false;
    int m_registryRoot = prCurrentUser;
    bool m_useRegistry = false;
    int m_version = 0;
    WindowSizeLimits m_minMax;

    bool m_restored = false;
    bool m_saved = false;
    bool m_destroying = false;
    IniFile *m_ini = nullptr;   // open INI store during one save or restore
    bool m_storeOpen = false;
    bool m_storeWritable = false;
    QSize m_origMin;
    QSize m_origMax;
    bool m_limitsTaken = false;
    // The shown form's state and normal place while Qt replaces its native window.
    int m_stateBeforeNewWindow = -1;
    QRect m_normalBeforeNewWindow;
};
