#pragma once
#include <QIcon>
#include <QObject>
#include <QString>

// The index of a file's icon in the program's list of file icons (the
// desktop's icon for the file's type); -1 when there is none.
int GetSystemIconIndex(const QString &fileName);

// The desktop's file icons, small (16) and large (32), by the numbers
// GetSystemIconIndex gives.
class FileIcons : public QObject {
    Q_OBJECT
public:
    explicit FileIcons(QObject *parent = nullptr) : QObject(parent) {}
    QIcon Icon(int index) const;
    QPixmap SmallIcon(int index) const { return Icon(index).pixmap(16, 16); }
    QPixmap LargeIcon(int index) const { return Icon(index).pixmap(32, 32); }
    // Set when the icons cannot be had (never here: a generic icon stands in).
    bool Failed() const { return false; }
};
