#pragma once
// Every help page the program opens. Windows name their page only through
// this table, so that a page cannot be asked for without being written: the
// settings tests open every topic listed here and every page name the source
// holds, and check that the page, its links and its pictures are in
// resources/help and in the resource file.

#include <QLatin1String>

namespace HelpTopics {
// The main window: "Help...", F1 and "Help" (also the maker's manual).
inline constexpr QLatin1String Contents("index1.htm");
// "View Tutorial..." and "Tutorial" (also the maker's on-line tutorial).
inline constexpr QLatin1String Tutorial("index60.htm");
// "Help" and F1 of the View Message window.
inline constexpr QLatin1String ViewMessage("index61.htm");
// "Keyboard Shortcuts...".
inline constexpr QLatin1String KeyboardShortcuts("index70.htm");
// "What are Fields?", the field dialogs and the message editor's fields.
inline constexpr QLatin1String Fields("index11.htm");
inline constexpr QLatin1String ConditionalText("index11.htm#Conditional_text");
// "Help" of the respond window.
inline constexpr QLatin1String RespondWindow("index9.htm");

// The pages of the Options dialog.
inline constexpr QLatin1String OptionsGeneral("index26.htm");
inline constexpr QLatin1String OptionsProfiles("index27.htm");
inline constexpr QLatin1String OptionsProducts("index19.htm");
inline constexpr QLatin1String OptionsInbox("index18.htm");
inline constexpr QLatin1String OptionsProcessing("index20.htm");
inline constexpr QLatin1String OptionsReplying("index25.htm");
inline constexpr QLatin1String OptionsSending("index21.htm");
inline constexpr QLatin1String OptionsForwarding("index24.htm");
inline constexpr QLatin1String OptionsDatabase("index28.htm");
inline constexpr QLatin1String OptionsHidden("index16.htm");

// The dialogs opened from the Options dialog.
inline constexpr QLatin1String RespondingOptions("index29.htm");
inline constexpr QLatin1String AdvancedInbox("index74.htm");
inline constexpr QLatin1String AdvancedSending("index7.htm");
// "Obtaining your SMTP Settings" of the SMTP dialog and the set-up wizard.
inline constexpr QLatin1String SmtpSettings("index64.htm");
// The set-up wizard: its welcome step, then one page for each step.
inline constexpr QLatin1String SetupWizard("index65.htm");
inline constexpr QLatin1String SetupWizardDetails("index651.htm");
inline constexpr QLatin1String SetupWizardSoftware("index652.htm");
inline constexpr QLatin1String SetupWizardRetrieval("index653.htm");
inline constexpr QLatin1String SetupWizardFolders("index654.htm");
inline constexpr QLatin1String SetupWizardPop("index655.htm");
inline constexpr QLatin1String SetupWizardSending("index656.htm");
inline constexpr QLatin1String SetupWizardSmtp("index657.htm");
inline constexpr QLatin1String SetupWizardSignature("index658.htm");
inline constexpr QLatin1String SetupWizardProducts("index659.htm");
inline constexpr QLatin1String SetupWizardQuickText("index660.htm");
inline constexpr QLatin1String SetupWizardLocalMail("index661.htm");

// Other dialogs.
inline constexpr QLatin1String MoveToPending("index49.htm");
inline constexpr QLatin1String PendingOptions("index13.htm");
inline constexpr QLatin1String ExportWizard("index14.htm");
inline constexpr QLatin1String ImportWizard("index12.htm");
inline constexpr QLatin1String ForwardingRecipients("index23.htm");
inline constexpr QLatin1String CreateRule("index76.htm");
// The responses and quick texts: their list editor and wizards.
inline constexpr QLatin1String ResponseList("index4.htm");
inline constexpr QLatin1String QuickTextList("index17.htm");
// The contact record dialog.
inline constexpr QLatin1String ContactRecord("index67.htm");
// The statistics window.
inline constexpr QLatin1String Statistics("index30.htm");
// F1 in the Optimize Database dialog.
inline constexpr QLatin1String OptimizeDatabase("index31.htm");

// Every topic above, each once.
inline constexpr QLatin1String All[] = {
    Contents,          Tutorial,         KeyboardShortcuts, Fields,          ConditionalText,
    RespondWindow,     OptionsGeneral,   OptionsProfiles,   OptionsProducts, OptionsInbox,
    OptionsProcessing, OptionsReplying,  OptionsSending,    OptionsForwarding, OptionsDatabase,
    OptionsHidden,     RespondingOptions, AdvancedInbox,    AdvancedSending, SmtpSettings,
    SetupWizard,       MoveToPending,    PendingOptions,    ExportWizard,    ForwardingRecipients,
    CreateRule,        ResponseList,     QuickTextList,     ContactRecord,   ImportWizard,
    Statistics,        SetupWizardDetails, SetupWizardSoftware, SetupWizardRetrieval, SetupWizardFolders,
    SetupWizardPop,    SetupWizardSending, SetupWizardSmtp,  SetupWizardSignature, SetupWizardProducts,
    SetupWizardQuickText, SetupWizardLocalMail, ViewMessage, OptimizeDatabase,
};
} // namespace HelpTopics
