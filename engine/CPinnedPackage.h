#pragma once
#include "platform/FileSystem.h"
#include "platform/FtpClient.h"

#include <initializer_list>
#include <string>
#include <vector>

// The package as its check found it: each file read whole there, with its size and SHA-256.
// The copy sends a file only as it is pinned here, and the run's record names what was checked.
class CPinnedPackage
{
public:
    struct CFile
    {
        std::string name;
        CFilePin pin;
    };

    // Reads name through as the package check does; when it reads whole, keeps (or renews) its
    // size and digest. What name was found to be.
    FileCheck Pin(IFileSystem& files, const std::string& name);

    // Pins each of names that is not pinned yet; one that cannot be read is left unpinned, for
    // the copy to find missing or to refuse.
    void PinUnpinned(IFileSystem& files, std::initializer_list<const char*> names);

    // The pin of name exactly as the check was given it; null when it was never read whole.
    const CFilePin* Find(const std::string& name) const;
    // In the order of the check.
    const std::vector<CFile>& Files() const { return m_files; }

private:
    std::vector<CFile> m_files;
};
