#ifndef CORVANE_FRONTEND_DIALOGTEXTS_H
#define CORVANE_FRONTEND_DIALOGTEXTS_H

/* The texts of the dialog templates that the terminal shows as well: captions, fixed lines, labels
   and button names. They are macros of single string literals because the resource compiler reads
   this file too: the templates in resources/CorvaneUpgrader.rc take their texts from here, and the
   terminal takes them through OperatorTexts.h. Nothing but directives may stand in this file. */

#define DLG_OK "OK"
#define DLG_CANCEL "Cancel"

#define DLG_INTRO_CAPTION "Corvane Upgrade Utility"
#define DLG_INTRO_IDLE                                                                             \
    "Make sure your Corvane's Current Status is idle before continuing.  If not idle, wait for "   \
    "idle and then press 'OK' to continue the upgrade, or press 'Cancel' now to abort the "        \
    "upgrade."
#define DLG_INTRO_NOTE "Note: The Corvane's Current Status can be found on the Corvane's home page."

#define DLG_ADDRESS_CAPTION "Corvane Upgrade Utility - Get IP Address"
#define DLG_ADDRESS_TEXT                                                                           \
    "The upgrade utility could not locate your Corvane. Please enter the IP address and click OK."

#define DLG_PROGRESS_HEADING "Upgrading Corvane"

#define DLG_LOGIN_CAPTION "Corvane - Login as Administrator"
#define DLG_LOGIN_NAME "Name"
#define DLG_LOGIN_PASSWORD "Password"

#define DLG_VERIFY_CAPTION "Corvane Upgrade Utility - Verify Version Number"
#define DLG_VERIFY_UPGRADE "Upgrade"
#define DLG_VERIFY_STOP "To stop the upgrade, click Cancel."

#endif
