#include "settings/HelpLinks.h"
#include "settings/HelpTopics.h"
#include "platform/Text.h"
#include "shared/HtmlText.h"

const QString MakerManualUrl = QStringLiteral("https://www.orvelt.com/vandorrelay/manual.pdf");
const QString MakerTutorialUrl = QStringLiteral("https://www.orvelt.com/vandorrelay/tutorial/");

HelpLinkActionKind HelpLinkAction(const QUrl &url, QString &topic)
{
    const QString text = url.toString();
    if (SameText(text, MakerManualUrl)) {
        topic = HelpTopics::Contents;
        return HelpLinkActionKind::ShowTopic;
    }
    if (SameText(text, MakerTutorialUrl)) {
        topic = HelpTopics::Tutorial;
        return HelpLinkActionKind::ShowTopic;
    }
    return IsHttpUrl(text) ? HelpLinkActionKind::OpenInBrowser : HelpLinkActionKind::LoadHere;
}
