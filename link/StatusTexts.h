#pragma once

// The status lines of the run that the front ends tell apart (the terminal takes the stage its
// run has reached from them). Notifications carry them as pointers to these constants.
namespace status_texts
{
inline constexpr char kFinding[] = "Finding Corvane";
inline constexpr char kReceivingConnectionData[] = "Receiving connection data";
inline constexpr char kReceivingLoginData[] = "Receiving login data";
inline constexpr char kValidatingLogin[] = "Validating username and password";
inline constexpr char kRebooting[] = "Rebooting Corvane";
inline constexpr char kCopyingSystemImage[] = "Copying file corvane.sys to Corvane";
inline constexpr char kCheckingFiles[] = "Checking files after copying";
inline constexpr char kExplodingArchive[] = "Exploding file cui.tar on Corvane";
inline constexpr char kSettingVariables[] = "Setting database variables";
inline constexpr char kWritingVariables[] = "Writing database variables to disk";
} // namespace status_texts
