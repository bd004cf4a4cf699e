/*
 * Shows the local help pages and lets HelpLinkAction decide where a followed link goes: to a help
 * topic, the web browser or this page itself.
 */
#include "settings/ui/HelpPage.h"
#include "settings/HelpLinks.h"
#include "settings/MainServices.h"
#include "settings/SubsystemServices.h"

HelpPage::HelpPage(QWidget *parent) : HtmlEngineHost(parent)
{
    setObjectName(QStringLiteral("fraHelp"));
    setWindowFlag(Qt::FramelessWindowHint);
}

void HelpPage::ShowWelcomePage() { NavigateTo(QUrl::fromLocalFile(GetHelpFolder() + WelcomePage)); }

void HelpPage::HandleLink(const QUrl &url)
{
    QString topic;
    switch (HelpLinkAction(url, topic)) {
    case HelpLinkActionKind::ShowTopic:
        // OnShowTopic, when set, takes the place of ShowHelpTopic; the test matters because
        // calling an empty std::function throws.
        if (OnShowTopic)
            OnShowTopic(topic);
        else
            ShowHelpTopic(topic);
        break;
    case HelpLinkActionKind::OpenInBrowser: OpenWebSite(url.toString()); break;
    case HelpLinkActionKind::LoadHere: NavigateTo(url); break;
    }
}
