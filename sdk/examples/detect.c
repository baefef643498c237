/* Asks browser.dll each of its four questions and prints the answers, one line each:
   the function's name, its result and, where a browser was found and the function gives it
   back, its server path.
   Linked against the import library, so Windows loads browser.dll when the program starts. */
#include "browser.h"

#include <stdio.h>

static void print_answer(const char* function, int result, const char* path)
{
    if (result == BROWSER_FOUND && path != NULL)
        printf("%s %d %s\n", function, result, path);
    else
        printf("%s %d\n", function, result);
}

int main(void)
{
    char path[MAX_PATH];

    print_answer("DetectWebBrowsers", DetectWebBrowsers(BROWSER_REQUEST_EXPLORER, 0), NULL);
    print_answer("DetectWebBrowsersPath",
                 DetectWebBrowsersPath(BROWSER_REQUEST_NAVIGATOR_408, path, sizeof path, 0), path);
    print_answer("FindIE", FindIE(path, sizeof path, 1300), path);
    print_answer("FindNetscape", FindNetscape(path, sizeof path, 4.08), path);
    return 0;
}
