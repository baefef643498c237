#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Keeps a secret out of what a peer sends back: a command service that echoes its input repeats
// the password it was sent, and the run's record must never hold it. Reads are hidden one after
// another, so a password cut between two reads is hidden in both; a read that ends with what
// may be the secret's start is hidden there too, whether or not the rest follows.
class CSecretMask
{
public:
    static constexpr char kMask[] = "********";

    // An empty secret hides nothing.
    void SetSecret(std::string secret);
    // The next read with every piece of the secret replaced by kMask.
    std::string Hide(std::string_view read);

private:
    std::size_t TakeContinuation(std::string_view read, std::string& hidden);
    std::size_t SecretStartAtEnd(std::string_view read) const;

    std::string m_strSecret;
    // How much of the secret the previous read ended with.
    std::size_t m_nCarried = 0;
};
