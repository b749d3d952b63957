/*
 * Saves the variable's old value, sets or unsets it, and the destructor puts that state back;
 * tzset after each change makes the C library re-read TZ.
 */
#include "scoped_env.h"

#include <cstdlib>
#include <ctime>

CScopedEnv::CScopedEnv(const char* pszName, const char* pszValue) : m_strName(pszName)
{
    if (const char* pszOld = std::getenv(pszName)) {
        m_bHadValue = true;
        m_strOldValue = pszOld;
    }
    if (pszValue)
        ::setenv(pszName, pszValue, 1);
    else
        ::unsetenv(pszName);
    ::tzset();
}

CScopedEnv::~CScopedEnv()
{
    if (m_bHadValue)
        ::setenv(m_strName.c_str(), m_strOldValue.c_str(), 1);
    else
        ::unsetenv(m_strName.c_str());
    ::tzset();
}
