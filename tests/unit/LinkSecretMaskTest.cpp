/*
 * Checks that CSecretMask::Hide replaces each occurrence of the secret with eight asterisks,
 * whatever the secret's length. The mask keeps state between calls, so a secret split across reads
 * is caught. Each read's share of a split secret becomes its own eight asterisks; a secret over
 * three reads shows three masks.
 */
#include "link/CSecretMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct MaskCase
{
    const char* name;
    std::string secret;
    std::vector<std::string> reads;
    std::vector<std::string> recorded;
};

// With an empty secret nothing is hidden. An empty read in the middle of a split drops the pending
// partial match, so the "ane" after it is shown.
const MaskCase kCases[] = {
    {"no secret yet", "", {"corvane\r\n>"}, {"corvane\r\n>"}},
    {"echo in one read",
     "corvane",
     {"corvane\r\nWelcome, administrator"},
     {"********\r\nWelcome, administrator"}},
    {"every repetition", "pw", {"pw pw>pw"}, {"******** ********>********"}},
    {"text without it stays",
     "corvane",
     {"\r\nLogin successful\r\n>"},
     {"\r\nLogin successful\r\n>"}},
    {"split between two reads",
     "corvane",
     {"echo: corv", "ane\r\n>"},
     {"echo: ********", "********\r\n>"}},
    {"split over three reads",
     "corvane",
     {"co", "rva", "ne>"},
     {"********", "********", "********>"}},
    // A read that ends with what may be the start of the password hides it, whatever follows.
    {"a start that goes on otherwise", "corvane", {"cor", "ner>"}, {"********", "ner>"}},
    {"one-byte reads", "ab", {"a", "b", ">"}, {"********", "********", ">"}},
    {"an empty read ends a split", "corvane", {"corv", "", "ane"}, {"********", "", "ane"}},
};

TEST(SecretMaskTest, KeepsTheSecretOutOfEveryRead)
{
    for (const MaskCase& c : kCases)
    {
        // A fresh mask per case, so no partial match carries over from the previous case.
        CSecretMask mask;
        mask.SetSecret(c.secret);
        std::vector<std::string> recorded;
        for (const std::string& read : c.reads)
            recorded.push_back(mask.Hide(read));
        EXPECT_EQ(recorded, c.recorded) << c.name;
    }
}
} // namespace
