#pragma once
// Preparing an HTML body whose local pictures go out as inline attachments:
// local image and background references become bare file names or "cid:"
// references. The attachments' content ids must be the names written here
// (with blanks and "%20" made "_" when ReplaceSpaces is set).

#include <QString>

// Quotes unquoted BODY/TABLE/TD backgrounds, rewrites every local IMG src and
// background reference (web addresses and inline "data:" pictures stay as
// they are) and removes BASE elements with an HREF:
//   UseCid false: the bare file name;
//   UseCid true:  "cid:" + the file name, with blanks and "%20" as "_" when ReplaceSpaces.
QString SetHtmlImageSourcesToCid(const QString &Html, bool UseCid, bool ReplaceSpaces);

// Every "<BASE ...HREF=...>" removed, each removal ending at the first ">"
// after "HREF=".
QString RemoveBaseHref(const QString &Html);
