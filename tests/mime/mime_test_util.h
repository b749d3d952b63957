// Helpers shared by the MIME core tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

// A copy of some bytes in a heap block of exactly their size, with no NUL after
// them: a parser that looks one byte too far trips AddressSanitizer.
class CExactBuffer {
public:
    explicit CExactBuffer(std::string_view bytes)
        : m_pData(std::make_unique<char[]>(bytes.empty() ? 1 : bytes.size())), m_nLength(static_cast<int64_t>(bytes.size()))
    {
        std::copy(bytes.begin(), bytes.end(), m_pData.get());
    }
    const char* Data() const { return m_nLength ? m_pData.get() : nullptr; }
    int64_t Length() const { return m_nLength; }

private:
    std::unique_ptr<char[]> m_pData;
    int64_t m_nLength;
};

inline std::string ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadFixture(const std::string& name)
{
    return ReadTestFile(std::string(ORVANE_TEST_DATA_DIR) + "/" + name);
}

// Test tables name their rows; gtest wants the name as the case's suffix.
struct CRowName {
    template <class Info>
    std::string operator()(const Info& info) const { return std::string(info.param.name); }
};
