#pragma once
// The argument list of a child process, built before it is started: a threaded
// process may not allocate between fork and exec, and posix_spawn wants the list whole.

#include <string>
#include <utility>
#include <vector>

class CChildArgv {
public:
    // strProgram first, then args, then the null pointer that ends the list.
    CChildArgv(std::string strProgram, const std::vector<std::string>& args) : m_vecStrings{std::move(strProgram)}
    {
        m_vecStrings.insert(m_vecStrings.end(), args.begin(), args.end());
        for (std::string& str : m_vecStrings)
            m_vecPointers.push_back(str.data());
        m_vecPointers.push_back(nullptr);
    }
    // The pointers point into this object's strings.
    CChildArgv(const CChildArgv&) = delete;
    CChildArgv& operator=(const CChildArgv&) = delete;

    [[nodiscard]] const char* GetProgram() const { return m_vecPointers.front(); }
    [[nodiscard]] char* const* Get() const { return m_vecPointers.data(); }

private:
    std::vector<std::string> m_vecStrings;
    std::vector<char*> m_vecPointers;
};
