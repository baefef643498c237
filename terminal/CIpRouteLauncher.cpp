/*
 * Passes command lines to the wrapped launcher unchanged, except a four-word route add, which it
 * rewrites into its iproute2 form.
 */
#include "terminal/CIpRouteLauncher.h"

#include <sstream>
#include <vector>

namespace
{
std::vector<std::string> Words(const std::string& commandLine)
{
    std::istringstream stream(commandLine);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}
} // namespace

bool CIpRouteLauncher::RunAndWait(const std::string& commandLine)
{
    return m_launcher.RunAndWait(Translate(commandLine));
}

std::string CIpRouteLauncher::Translate(const std::string& commandLine)
{
    const std::vector<std::string> words = Words(commandLine);
    if (words.size() != 4 || words[0] != "route" || words[1] != "add")
        return commandLine;
    return "ip route add " + words[2] + "/32 via " + words[3];
}
