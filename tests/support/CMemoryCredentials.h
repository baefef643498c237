#pragma once
#include "link/CredentialStore.h"

#include <string>
#include <utility>

// The administrator's name and password held in two strings, for the tests of the command
// session and its fuzz target: what the session stored can be read back, and a test can set what
// a later login reuses.
class CMemoryCredentials : public ICredentialStore
{
public:
    void SetUserName(std::string name) override { userName = std::move(name); }
    void SetPassword(std::string password) override { this->password = std::move(password); }
    void CopyUserName(std::string& name) const override { name = userName; }
    void CopyPassword(std::string& password) const override { password = this->password; }
    std::string userName;
    std::string password;
};
