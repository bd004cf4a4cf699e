#pragma once
// The local images an HTML body refers to: finding them, resolving each
// reference to an existing file (the base folder, the "%20" spelling, the bare
// file name, and when allowed a chooser), listing them and rewriting the
// body's references to the resolved paths.
#include <QString>
#include <QStringList>
#include <functional>

// Asks the user for a missing image: starts in Folder proposing FileName;
// true with the chosen file, false when cancelled.
using ImageBrowser = std::function<bool(const QString &folder, const QString &fileName, QString &chosen)>;

// The worker. Source is rewritten (only with RewriteSource), BasePath may
// change when the user browses to another folder. ImageList may be null.
// Browsing needs both AllowBrowse and a Browser. Returns false when the user
// cancelled the run.
bool ExtractImageSources(QString &Source, QString &BasePath, QStringList *ImageList, bool RewriteSource,
                         const ImageBrowser &Browser, bool AllowBrowse, bool ClearList);
// Lists the images of Source (not rewritten); BasePath may change.
bool ListImageSources(const QString &Source, QString &BasePath, QStringList &ImageList, const ImageBrowser &Browser,
                      bool AllowBrowse, bool ClearList);
// Rewrites Source's references to the resolved paths; BasePath is not changed.
bool ResolveImageSources(QString &Source, const QString &BasePath, bool AllowBrowse, const ImageBrowser &Browser);
// Image and background references for sending: content ids (ToCid) or back.
void RewriteImageSources(const QString &Html, bool ToCid, QString &Out);
// A comparable file name: the name after the last "\", "/" or ":", blanks as
// "_", leading "./", ".\", "../" and "..\" removed.
QString CleanImageFileName(const QString &Reference);
// Replaces Reference by Replacement where it is a whole src or background
// attribute value (quoted or not); never inside a longer value.
QString ReplaceImageAttributeValue(const QString &Html, const QString &Reference, const QString &Replacement);

// The question asked for a missing image.
QString MissingImageQuestion(const QString &Reference);
