// The four functions that browser.dll exports to installers (names and ordinals in
// resources/browser.def), and its entry point. On x86 they use the Windows API calling
// convention; every answer is the result code, nothing is shown or logged.
//
// The installers' header declares them; including it here makes the compiler hold the two to
// the same signatures, and the asserts below its constants to the detector's.
#define BROWSER_API
#include "sdk/browser.h"

#include "browser/CBrowserDetector.h"
#include "browser/win32/CBrowserApp.h"
#include "platform/win32/CWin32Registry.h"

#include <windows.h>

static_assert(BROWSER_REQUEST_EXPLORER == CBrowserDetector::kRequestExplorer);
static_assert(BROWSER_REQUEST_NAVIGATOR_301 == CBrowserDetector::kRequestNavigator301);
static_assert(BROWSER_REQUEST_NAVIGATOR_401 == CBrowserDetector::kRequestNavigator401);
static_assert(BROWSER_REQUEST_NAVIGATOR_408 == CBrowserDetector::kRequestNavigator408);
static_assert(BROWSER_FOUND == CBrowserDetector::kFound);
static_assert(BROWSER_NOT_FOUND == CBrowserDetector::kNotFound);
static_assert(BROWSER_NOTHING_REQUESTED == CBrowserDetector::kNothingRequested);

namespace
{
CBrowserApp theApp;
} // namespace

extern "C" int WINAPI DetectWebBrowsers(int flags, int reserved)
{
    CWin32Registry registry;
    return CBrowserDetector(registry).DetectWebBrowsers(flags, reserved);
}

extern "C" int WINAPI DetectWebBrowsersPath(int flags, char* path, int size, int reserved)
{
    CWin32Registry registry;
    return CBrowserDetector(registry).DetectWebBrowsersPath(flags, path, size, reserved);
}

extern "C" int WINAPI FindIE(char* path, int size, int minBuild)
{
    CWin32Registry registry;
    return CBrowserDetector(registry).FindIE(path, size, minBuild);
}

extern "C" int WINAPI FindNetscape(char* path, int size, double minVersion)
{
    CWin32Registry registry;
    return CBrowserDetector(registry).FindNetscape(path, size, minVersion);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        return theApp.InitInstance() ? TRUE : FALSE;
    return TRUE;
}
