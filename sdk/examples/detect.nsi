; An installer that asks browser.dll whether a browser is registered, through NSIS's System
; plug-in, and writes the answers to browser-results.txt beside itself, one line each: the
; function's name, its result and, where a browser was found, its server path.
;   makensis -DBROWSER_DLL=path\to\browser.dll -DOUTFILE=detect.exe detect.nsi
; An x86 installer (Target x86-unicode, the default) loads the x86 browser.dll; an x64 one
; (makensis "-XTarget amd64-unicode") the x64 one. Run it with /S to answer without a window.
Unicode true
Name "browser.dll example"
OutFile "${OUTFILE}"
RequestExecutionLevel user

!include LogicLib.nsh

; The functions take 8-bit text: the System plug-in's type m.
!define BROWSER "$PLUGINSDIR\browser.dll"

; The answer in $0 (result) and $1 (path) to the results file $9.
!macro WriteAnswer function
    ${If} $0 == 0
        FileWrite $9 "${function} $0 $1$\r$\n"
    ${Else}
        FileWrite $9 "${function} $0$\r$\n"
    ${EndIf}
!macroend

Section
    InitPluginsDir
    SetOutPath $PLUGINSDIR
    File "/oname=browser.dll" "${BROWSER_DLL}"
    FileOpen $9 "$EXEDIR\browser-results.txt" w

    System::Call "${BROWSER}::DetectWebBrowsers(i 1, i 0) i .r0"
    FileWrite $9 "DetectWebBrowsers $0$\r$\n"

    System::Call "${BROWSER}::DetectWebBrowsersPath(i 8, m .r1, i ${NSIS_MAX_STRLEN}, i 0) i .r0"
    !insertmacro WriteAnswer DetectWebBrowsersPath

    System::Call "${BROWSER}::FindIE(m .r1, i ${NSIS_MAX_STRLEN}, i 1300) i .r0"
    !insertmacro WriteAnswer FindIE

!ifndef NSIS_AMD64
    ; The plug-in has no floating-point type. On x86 the double 4.08 goes on the stack as the
    ; 64-bit integer of the same bits; an x64 installer, which would pass it in a floating-point
    ; register, uses DetectWebBrowsersPath with a Navigator request bit instead.
    System::Call "${BROWSER}::FindNetscape(m .r1, i ${NSIS_MAX_STRLEN}, l 0x401051EB851EB852) i .r0"
    !insertmacro WriteAnswer FindNetscape
!endif

    FileClose $9
SectionEnd
