/*
 * Keeps, for each file read whole through the file system, its byte count and hex SHA-256 digest,
 * looked up by exact name. Pin streams the file through a hash and a counter, PinUnpinned adds
 * only names not held yet, and Find returns a pointer into the vector, which any later Pin may
 * move by erasing or growing it.
 */
#include "engine/CPinnedPackage.h"

#include "platform/CSha256.h"

#include <algorithm>

FileCheck CPinnedPackage::Pin(IFileSystem& files, const std::string& name)
{
    CSha256 hash;
    std::int64_t size = 0;
    // The callback may run any number of times and both totals add up over all chunks: pieces of
    // 4096 and 100 bytes give a size of 4196.
    const FileCheck check = files.CheckFile(name,
                                            [&hash, &size](const char* data, std::size_t length)
                                            {
                                                hash.Update(data, length);
                                                size += static_cast<std::int64_t>(length);
                                            });
    // A file that does not read whole returns here, so an earlier pin of the same name stays as it
    // was.
    if (check != FileCheck::Readable)
        return check;
    // A name read again (listed twice, or named by the sums too) keeps what was read last.
    m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                                 [&name](const CFile& file) { return file.name == name; }),
                  m_files.end());
    m_files.push_back({name, {size, hash.FinishHex()}});
    return check;
}

void CPinnedPackage::PinUnpinned(IFileSystem& files, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (Find(name) == nullptr)
            Pin(files, name);
}

const CFilePin* CPinnedPackage::Find(const std::string& name) const
{
    const auto found = std::find_if(m_files.begin(), m_files.end(),
                                    [&name](const CFile& file) { return file.name == name; });
    return found != m_files.end() ? &found->pin : nullptr;
}
