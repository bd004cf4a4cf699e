#pragma once
// The places in the windows that messages send the user to, named as the
// windows show the way there: the main window's menu and its item (without
// the "..." of the item), then the tab of the dialog it opens, then a button
// on that tab, as in "Tools>Options, Sending, Settings...". Every text that
// names such a place takes it from here; the shell tests follow each step
// in the main window's menus and the Options dialog, so that a renamed
// menu, tab or button fails there instead of misleading a user.

#include <QLatin1String>

namespace WindowPlaces {
// The Options dialog.
inline constexpr QLatin1String Options("Tools>Options");
// Its Inbox tab: where messages come from, and the mail account (IMAP).
inline constexpr QLatin1String OptionsInbox("Tools>Options, Inbox");
// The POP server's settings: the Inbox tab's button beside the retrieval
// folder, which reads "Settings..." when the messages come from a POP server.
inline constexpr QLatin1String OptionsInboxSettings("Tools>Options, Inbox, Settings...");
// The profiles, whose sender (reply) addresses the messages are sent from.
inline constexpr QLatin1String OptionsProfiles("Tools>Options, Profiles");
// The sending method.
inline constexpr QLatin1String OptionsSending("Tools>Options, Sending");
// The settings of the sending method chosen (the SMTP server, the mail
// account's outgoing server).
inline constexpr QLatin1String OptionsSendingSettings("Tools>Options, Sending, Settings...");
// Backing up the database at once.
inline constexpr QLatin1String BackUp("File>Back Up");

inline constexpr QLatin1String All[] = {Options,        OptionsInbox,           OptionsInboxSettings, OptionsProfiles,
                                        OptionsSending, OptionsSendingSettings, BackUp};
} // namespace WindowPlaces
