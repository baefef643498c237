#pragma once
#include <windows.h>

#include <string>

// A font as GDI makes it for a dialog of that face and point size on the screen, with the face
// GDI actually chose: a face missing from the Wine prefix comes back as another one's name.
class CFontProbe
{
public:
    CFontProbe(const std::string& face, int points);
    ~CFontProbe();
    CFontProbe(const CFontProbe&) = delete;
    CFontProbe& operator=(const CFontProbe&) = delete;

    // False, with the reason, when the screen or the font could not be had.
    bool Ready(std::string& reason) const;

    // Each is false when GDI could not answer.
    bool ChosenFace(std::string& face) const;
    bool Metrics(TEXTMETRICA& metrics) const;
    bool Extent(const std::string& text, SIZE& size) const;

private:
    HDC m_hScreen = nullptr;
    HFONT m_hFont = nullptr;
    HGDIOBJ m_hPrevious = nullptr;
    std::string m_failure;
};
