#pragma once
#include <QByteArray>
#include <QString>

class QIODevice;

// The few points where the program's own files meet the file system: the
// bytes of a whole file being saved, and whether a file or folder may be
// written. The file system's own answers serve the program; a test installs a
// layer that fails part way or calls a folder read-only, so that the atomic
// save and the read-only handling are proven whoever runs the tests (the
// super-user ignores permissions).
class FileLayer {
public:
    virtual ~FileLayer() = default;
    // Writes Data to Device (the temporary file of an atomic save); false
    // when not every byte could be written.
    virtual bool Write(QIODevice &device, const QByteArray &data);
    // Whether this process may write Path (a file or a folder).
    virtual bool IsWritable(const QString &path) const;
    // Whether a file may be written (made or replaced): the file itself when
    // it exists, else its folder; never when FileName is empty or a folder.
    bool MayWriteFile(const QString &fileName) const;

    // The layer in use.
    static FileLayer &Current();
    // Installs Layer (not owned; it must outlive its use); nullptr restores
    // the file system's own.
    static void Install(FileLayer *layer);
};
