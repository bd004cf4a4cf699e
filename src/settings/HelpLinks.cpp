#include "settings/HelpLinks.h"
#include "settings/HelpTopics.h"
#include "platform/Text.h"
#include "shared/HtmlText.h"

const QString MakerManualUrl = QStringLiteral("https://www.orvelt.com/vandorrelay/manual.pdf");
const QString MakerTutorialUrl = QStringLiteral("https://www.orvelt.com/vandorrelay/tutorial/");

THelpLinkAction HelpLinkAction(const QUrl &url, QString &topic)
{
    const QString text = url.toString();
    if (SameText(text, MakerManualUrl)) {
        topic = HelpTopics::Contents;
        return THelpLinkAction::ShowTopic;
    }
    if (SameText(text, MakerTutorialUrl)) {
        topic = HelpTopics::Tutorial;
        return THelpLinkAction::ShowTopic;
    }
    return IsHttpUrl(text) ? THelpLinkAction::OpenInBrowser : THelpLinkAction::LoadHere;
}
