#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A new folder under the system's temporary folder, removed with all it holds when the owner
// goes. path is empty when the folder could not be made.
class CTempFolder
{
public:
    explicit CTempFolder(const std::string& prefix)
    {
        std::string name = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
        path = ::mkdtemp(name.data()) ? name : std::string();
    }
    ~CTempFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::string path;
};
