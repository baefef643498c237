/* browser.dll: browser detection for installers.
   Link with libbrowser.dll.a (MinGW) or browser.lib (MSVC) of the installer's architecture and
   ship the browser.dll of the same architecture with the installer. The x86 functions use the
   Windows API calling convention (__stdcall); the DLL exports them by undecorated name with the
   ordinals 1 to 4. */
#ifndef CORVANE_BROWSER_H
#define CORVANE_BROWSER_H

#include <windows.h>

#ifndef BROWSER_API
#define BROWSER_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C"
{
#endif

/* Request bits of DetectWebBrowsers and DetectWebBrowsersPath. Only the first set bit, in this
   order, counts; the other bits are ignored. */
#define BROWSER_REQUEST_EXPLORER 1      /* Internet Explorer build 1300 or later only */
#define BROWSER_REQUEST_NAVIGATOR_301 2 /* Internet Explorer build 43007, else Navigator 3.01 */
#define BROWSER_REQUEST_NAVIGATOR_401 4 /* Internet Explorer build 43007, else Navigator 4.01 */
#define BROWSER_REQUEST_NAVIGATOR_408 8 /* Internet Explorer build 43007, else Navigator 4.08 */

/* Results of the four functions. */
#define BROWSER_FOUND 0             /* a browser qualified; path holds its server path */
#define BROWSER_NOT_FOUND 1         /* no browser qualified; path is not defined */
#define BROWSER_NOTHING_REQUESTED 2 /* no request bit was set; nothing was looked up */

    /* flags: request bits; reserved: pass 0. */
    BROWSER_API int WINAPI DetectWebBrowsers(int flags, int reserved);

    /* As DetectWebBrowsers; on BROWSER_FOUND, path (a buffer of size bytes) holds the server path
       of the browser found. */
    BROWSER_API int WINAPI DetectWebBrowsersPath(int flags, char* path, int size, int reserved);

    /* Internet Explorer of build minBuild or later. */
    BROWSER_API int WINAPI FindIE(char* path, int size, int minBuild);

    /* Netscape Navigator of version minVersion or later. */
    BROWSER_API int WINAPI FindNetscape(char* path, int size, double minVersion);

#ifdef __cplusplus
}
#endif

#endif
