#include "CFontProbe.h"

CFontProbe::CFontProbe(const std::string& face, int points)
{
    m_hScreen = GetDC(nullptr);
    if (m_hScreen == nullptr)
    {
        m_failure = "no screen device context";
        return;
    }
    // The height a dialog's DS_SETFONT font gets: the point size at the screen's resolution.
    LOGFONTA wanted = {};
    wanted.lfHeight = -MulDiv(points, GetDeviceCaps(m_hScreen, LOGPIXELSY), 72);
    wanted.lfWeight = FW_NORMAL;
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
    m_hFont = CreateFontIndirectA(&wanted);
    if (m_hFont == nullptr)
    {
        m_failure = "CreateFontIndirect failed";
        return;
    }
    m_hPrevious = SelectObject(m_hScreen, m_hFont);
    if (m_hPrevious == nullptr || m_hPrevious == HGDI_ERROR)
    {
        m_hPrevious = nullptr;
        m_failure = "cannot select the font";
    }
}

CFontProbe::~CFontProbe()
{
    if (m_hPrevious != nullptr)
        SelectObject(m_hScreen, m_hPrevious);
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
    if (m_hScreen != nullptr)
        ReleaseDC(nullptr, m_hScreen);
}

bool CFontProbe::Ready(std::string& reason) const
{
    reason = m_failure;
    return m_failure.empty();
}

bool CFontProbe::ChosenFace(std::string& face) const
{
    char name[LF_FACESIZE] = {};
    if (GetTextFaceA(m_hScreen, sizeof name, name) <= 0)
        return false;
    face = name;
    return true;
}

bool CFontProbe::Metrics(TEXTMETRICA& metrics) const
{
    return GetTextMetricsA(m_hScreen, &metrics) != FALSE;
}

bool CFontProbe::Extent(const std::string& text, SIZE& size) const
{
    return GetTextExtentPoint32A(m_hScreen, text.c_str(), static_cast<int>(text.size()), &size) !=
           FALSE;
}
