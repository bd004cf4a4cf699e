#include "respond/AttachmentLaunch.h"

#include "platform/Prompter.h"
#include "shared/FileRoutines.h"
#include "shared/MailRecords.h"

#include <QFileInfo>
#include "platform/ProgramServices.h"

// The list of the Windows world, and what can run code on a Linux desktop:
// launchers, shell scripts, installers, application images and Java archives.
const QString DangerousFileMasks = QStringLiteral(
    "*.ade;*.adp;*.app;*.asp;*.bas;*.bat;*.cer;*.chm;*.cmd;*.com;*.cpl;*.crt;*.csh;*.exe;*.fxp;*.hlp;*.hta;"
    "*.inf;*.ins;*.isp;*.its;*.js;*.jse;*.ksh;*.lnk;*.mad;*.maf;*.mag;*.mam;*.maq;*.mar;*.mas;*.mat;*.mau;"
    "*.mav;*.maw;*.mda;*.mdb;*.mde;*.mdt;*.mdw;*.mdz;*.msc;*.msi;*.msp;*.mst;*.ops;*.pcd;*.pif;*.prf;*.prg;"
    "*.pst;*.reg;*.scf;*.scr;*.sct;*.shb;*.shs;*.tmp;*.url;*.vb;*.vbe;*.vbs;*.vsmacros;*.vss;*.vst;*.vsw;"
    "*.ws;*.wsc;*.wsf;*.wsh;*.desktop;*.sh;*.run;*.appimage;*.jar");

bool IsDangerousFile(const QString &FileName) { return FileMatchesFilter(FileName, DangerousFileMasks); }

void LaunchFiles(const QStringList &Files, bool Confirm, const QString &Masks,
                 const FileOpenFunction &Opener)
{
    if (Files.isEmpty())
        return;
    QStringList paths;
    for (const QString &entry : Files)
        paths.append(CidReferenceFileName(entry));
    if (Confirm && Masks != QLatin1String("-")) {
        bool ask = Masks.isEmpty();
        bool dangerous = false;
        QString listText;
        const QString masks = QString(Masks).replace(QLatin1Char(','), QLatin1Char(';'));
        for (const QString &path : std::as_const(paths)) {
            listText += QStringLiteral("\r\n") + ExtractFileName(path);
            if (!masks.isEmpty() && FileMatchesFilter(path, masks))
                ask = true;
            if (IsDangerousFile(path))
                dangerous = true;
        }
        if (ask) {
            QString text;
            if (dangerous)
                text = QStringLiteral("WARNING: You have selected a potentially dangerous file!\r\n\r\n");
            text += QStringLiteral("Are you sure you want to launch the following file(s):") + listText;
            if (Services().prompter->Message(text, MsgKind::Warning, mbYesNo) != mrYes)
                return;
        }
    }
    for (const QString &path : std::as_const(paths)) {
        if (QFileInfo(path).isFile()) {
            if (Opener)
                Opener(path);
            else
                ShellOpenMaximized(path);
        } else if (paths.size() == 1) {
            Services().prompter->Message(QStringLiteral("The selected file is no longer available."),
                                         MsgKind::Error, mbOK);
        } else {
            Services().prompter->Message(QStringLiteral("The following file is no longer available:\r\n\r\n") + path,
                                         MsgKind::Error, mbOK);
        }
    }
}

void LaunchFile(const QString &File, bool Confirm, const QString &Masks, const FileOpenFunction &Opener)
{
    LaunchFiles(QStringList{File}, Confirm, Masks, Opener);
}
