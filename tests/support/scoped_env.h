#pragma once
// An environment variable set for the life of an object.

#include <string>

// Sets an environment variable (unsets it for nullptr) for the life of the object and
// tells the C library about a changed TZ.
class CScopedEnv {
public:
    CScopedEnv(const char* pszName, const char* pszValue);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_strName;
    bool m_bHadValue = false;
    std::string m_strOldValue;
};
