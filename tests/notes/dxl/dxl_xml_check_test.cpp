// The check every exported file passes: well-formed XML or refused, also where long runs
// of base64 are passed over quickly.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>

#include "lnapi_test_support.h"
#include "notes/dxl/dxl_xml_check.h"

namespace {

// base64 lines (76 characters and CR LF) of about nBytes
std::string Base64Lines(size_t nBytes)
{
    const std::string strLine = std::string(19, 'Q') + std::string(19, 'z') + std::string(19, '9')
        + std::string(16, '+') + "/==\r\n";
    std::string strText;
    while (strText.size() < nBytes)
        strText += strLine;
    return strText;
}

struct CheckCase {
    const char* Name;
    std::string Text;
    bool WellFormed;
};

void PrintTo(const CheckCase& checkCase, std::ostream* pOut)
{
    *pOut << checkCase.Name;
}

class XmlFileCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(XmlFileCheck, AcceptsOnlyWellFormedXml)
{
    CScratchDir dir;
    const std::string strPath = dir.Join("file.dxl");
    std::ofstream(strPath, std::ios::binary) << GetParam().Text;
    const int nFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nFd, 0);
    EXPECT_EQ(IsWellFormedXmlStream(nFd), GetParam().WellFormed);
    ::close(nFd);
}

// 3 MB of base64: a run longer than one piece read
const std::string kRun = Base64Lines(3 << 20);

INSTANTIATE_TEST_SUITE_P(
    Rows, XmlFileCheck,
    ::testing::Values(
        CheckCase{"Plain", "<a><b x='1'>text &amp; more</b></a>", true},
        CheckCase{"LongBase64Text", "<a><b>" + kRun + "</b><c/></a>\n", true},
        CheckCase{"LongBase64InAnAttribute", "<a x='" + kRun + "'/>", true},
        CheckCase{"BrokenMarkupAfterARun", "<a><b>" + kRun + "</b><c></a>", false},
        CheckCase{"UnclosedAfterARun", "<a><b>" + kRun + "</b>", false},
        CheckCase{"MarkupCharacterInsideARun", "<a>" + kRun + "<" + kRun + "</a>", false},
        CheckCase{"AmpersandInsideARun", "<a>" + kRun + "&" + kRun + "</a>", false},
        CheckCase{"ControlCharacterInsideARun", "<a>" + kRun + "\x01" + kRun + "</a>", false},
        CheckCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
