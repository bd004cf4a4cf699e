/*
 * Shows help pages inside a pane and routes each link according to HelpLinkAction: to a help
 * topic, to the desktop's browser, or into the pane itself.
 */
#include "settings/ui/uHelp.h"
#include "platform/ProgramServices.h"
#include "shared/Desktop.h"
#include "settings/HelpLinks.h"
#include "settings/MainServices.h"
#include "settings/ShellInterfaces.h"

TfraHelp::TfraHelp(QWidget *parent) : TProfOleControl(parent)
{
    setObjectName(QStringLiteral("fraHelp"));
    setWindowFlag(Qt::FramelessWindowHint);
}

void TfraHelp::ShowWelcomePage() { NavigateTo(QUrl::fromLocalFile(GetHelpFolder() + WelcomePage)); }

void TfraHelp::HandleLink(const QUrl &url)
{
    QString topic;
    switch (HelpLinkAction(url, topic)) {
    case THelpLinkAction::ShowTopic:
        // An installed OnShowTopic handler replaces the pane's own ShowHelpTopic; the two are not
        // both run.
        if (OnShowTopic)
            OnShowTopic(topic);
        else
            ShowHelpTopic(topic);
        break;
    case THelpLinkAction::OpenInBrowser: Services().desktop->OpenUrl(url); break;
    case THelpLinkAction::LoadHere: NavigateTo(url); break;
    }
}
