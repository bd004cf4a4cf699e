#pragma once
// Where a link followed on a help page leads: the maker's manual and on-line
// tutorial are shown from the local help pages instead, other web addresses
// open in the system's web browser, and local pages load in the help page.

#include <QString>
#include <QUrl>

enum class HelpLinkActionKind { LoadHere, ShowTopic, OpenInBrowser };

extern const QString MakerManualUrl;
extern const QString MakerTutorialUrl;

// The action for Url; Topic is set for ShowTopic.
HelpLinkActionKind HelpLinkAction(const QUrl &url, QString &topic);
