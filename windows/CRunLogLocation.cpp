#include "windows/CRunLogLocation.h"

#include "frontend/CLogFolder.h"

#include <windows.h>

#include <io.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>

namespace
{
// The lines reach the disk itself before the run goes on, not only the system's cache.
bool FlushToDisk(std::FILE* file)
{
    const int descriptor = _fileno(file);
    if (descriptor < 0)
        return false;
    const intptr_t handle = _get_osfhandle(descriptor);
    if (handle == -1)
        return false;
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != FALSE;
}
} // namespace

std::string CRunLogLocation::Folder()
{
    char appData[MAX_PATH] = {};
    const HRESULT result = SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE,
                                            nullptr, SHGFP_TYPE_CURRENT, appData);
    if (FAILED(result) || appData[0] == '\0')
        return std::string();
    return std::string(appData) + "\\" + kSubfolder;
}

std::shared_ptr<CRunLogWriter> CRunLogLocation::OpenNewLog(const std::string& program)
{
    const std::string folder = Folder();
    std::string path;
    if (!folder.empty() && CLogFolder(folder).Make())
    {
        const CLogFolder logs(folder);
        // One place is left for this run's log among the newest kept.
        logs.KeepNewest(CLogFolder::kKeptLogs - 1);
        path = logs.NewLogPath(std::chrono::system_clock::now());
    }
    return std::make_shared<CRunLogWriter>(path, program, FlushToDisk);
}
