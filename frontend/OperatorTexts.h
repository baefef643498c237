#pragma once
#include "frontend/DialogTexts.h"
#include "link/RunMessages.h"

// Texts of the start-up, the operator's dialogs and the cancel question that both front ends
// show: the Windows windows and the terminal's prompts.
namespace texts
{
// The program's own message boxes are titled with this and the kind of failure.
inline constexpr const char* kTitlePrefix = run_messages::kTitlePrefix;

// The dialog templates' own texts, which the terminal shows in its prompts.
inline constexpr char kOk[] = DLG_OK;
inline constexpr char kCancel[] = DLG_CANCEL;
inline constexpr char kIntroCaption[] = DLG_INTRO_CAPTION;
inline constexpr char kIntroIdle[] = DLG_INTRO_IDLE;
inline constexpr char kIntroNote[] = DLG_INTRO_NOTE;
inline constexpr char kAddressCaption[] = DLG_ADDRESS_CAPTION;
inline constexpr char kAddressText[] = DLG_ADDRESS_TEXT;
inline constexpr char kProgressHeading[] = DLG_PROGRESS_HEADING;
inline constexpr char kLoginCaption[] = DLG_LOGIN_CAPTION;
inline constexpr char kLoginName[] = DLG_LOGIN_NAME;
inline constexpr char kLoginPassword[] = DLG_LOGIN_PASSWORD;
inline constexpr char kVerifyCaption[] = DLG_VERIFY_CAPTION;
inline constexpr char kVerifyUpgrade[] = DLG_VERIFY_UPGRADE;
inline constexpr char kVerifyStop[] = DLG_VERIFY_STOP;
inline constexpr char kIntroPrefix[] =
    "This utility will upgrade your Corvane software to version ";
inline constexpr char kNoModem[] =
    "Cannot create a connection to the modem. Your modem may be turned off or the computer "
    "memory may be low. Make sure the modem is turned on, then restart the computer and run the "
    "Corvane upgrade utility again.";
inline constexpr char kNoModemKind[] = "Cannot find modem";

inline constexpr char kConfirmCancel[] = "Canceling may result in the Corvane becoming unusable. "
                                         "Are you sure you want to cancel the upgrade of this "
                                         "Corvane?";
inline constexpr char kConfirmCancelTitle[] = "Corvane upgrade utility - user requested cancel";

inline constexpr char kEnterAddress[] =
    "Please enter the IP address of your Corvane, then click OK.";
inline constexpr char kEnterAddressTitle[] = "Corvane upgrade utility - Enter IP address";
// Shown with the same title when the text entered is no IPv4 address.
inline constexpr char kNeedIpv4Address[] =
    "The address must be an IPv4 address: four numbers from 0 to 255 separated by dots, such as "
    "192.168.42.253. Please enter the IP address of your Corvane, then click OK.";

inline constexpr char kMissingName[] = "You must enter a username.";
inline constexpr char kMissingNameTitle[] = "Corvane login - Missing username";
inline constexpr char kRestartAppliance[] = "Turn the Corvane off, then on again.";
inline constexpr char kRestartApplianceTitle[] = "Corvane login - cancel requested";
} // namespace texts
