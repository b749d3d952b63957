// Garbage in, no crash, no sanitizer finding: every input here is loaded from a
// heap block of exactly its size, so any read past the end is caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "mime/mime_message.h"
#include "mime_test_util.h"

namespace {

// Touches everything a reader of the tree may call; returns the number of parts.
int WalkTree(const CMimeBody& part)
{
    // Only receives the charset from GetAttachmentName; its contents are never checked.
    std::string strCharset;
    (void)part.GetMediaType();
    (void)part.GetMainType();
    (void)part.IsText();
    (void)part.IsAttachment();
    (void)part.GetAttachmentName(&strCharset);
    (void)part.GetBoundary();
    (void)part.GetName();
    (void)part.GetFilename();
    // Even on garbage, each field's "name" span must lie within its value.
    for (const CMimeHeaderField& field : part.GetFields()) {
        int nPos = 0, nSize = 0;
        if (field.FindParameter("name", nPos, nSize)) {
            EXPECT_GE(nPos, 0);
            EXPECT_LE(static_cast<size_t>(nPos) + static_cast<size_t>(nSize), field.GetValue().size());
        }
        (void)field.GetPlainValue();
    }
    // When content exists, the byte at its length must be NUL, so callers can read it as a C
    // string; when there is no content, the length must be 0.
    if (part.GetContent()) {
        EXPECT_GE(part.GetContentLength(), 0);
        EXPECT_EQ(part.GetContent()[part.GetContentLength()], '\0');
    } else {
        EXPECT_EQ(part.GetContentLength(), 0);
    }
    // The collected leaves are not checked; the call only makes sure the tree walk does not fault.
    std::vector<const CMimeBody*> leaves;
    (void)part.CollectLeafParts(leaves);
    // Counts this part plus every part below it.
    int nParts = 1;
    for (const auto& pChild : part.GetChildren()) nParts += WalkTree(*pChild);
    return nParts;
}

void LoadAndWalk(std::string_view bytes)
{
    CExactBuffer buffer(bytes);
    CMimeMessage message;
    // Load must report a count between 0 and the input length; reading outside the exact buffer is
    // left to AddressSanitizer to catch.
    const int64_t nLoaded = message.Load(buffer.Data(), buffer.Length());
    EXPECT_GE(nLoaded, 0);
    EXPECT_LE(nLoaded, buffer.Length());
    WalkTree(message);
}

// Inserts a CR before each LF that lacks one, so "a\nb\r\n" becomes "a\r\nb\r\n"; the reserve adds
// about one byte in sixteen as a guess for the inserted CRs.
std::string WithCrLf(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Testing i == 0 first keeps the check from reading before the start of the input.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
        out += bytes[i];
    }
    return out;
}

// Each name is read through ReadFixture from the test data directory.
const char* const kFixtures[] = {
    "multipart-empty-part-before-delimiter.eml", "multipart-delimiter-right-after-header.eml",
    "multipart-preamble-and-epilogue.eml",       "multipart-nested-alternative.eml",
    "multipart-without-boundary.eml",            "multipart-missing-close-delimiter.eml",
    "content-type-folded-onto-next-line.eml",    "base64-attachment-with-spaces.eml",
    "rfc2231-filename-continuations.eml",        "text-part-disposition-attachment.eml",
    "message-rfc822-attached.eml",
};

struct GarbageCase {
    const char* name;
    std::string data;
};

} // namespace

class GarbageInput : public ::testing::TestWithParam<GarbageCase> {};

TEST_P(GarbageInput, LoadsWithoutFault)
{
    LoadAndWalk(GetParam().data);
}

// Each row ends where a parser is tempted to look one byte further, such as after a lone CR,
// inside an encoded word or parameter, partway through a multipart delimiter, or after a padding
// or soft line-break byte.
INSTANTIATE_TEST_SUITE_P(Rows, GarbageInput, ::testing::Values(
    GarbageCase{"lone_cr", "\r"},
    GarbageCase{"lone_lf", "\n"},
    GarbageCase{"blank_line", "\r\n"},
    GarbageCase{"white_space_only", " \t "},
    GarbageCase{"nul_only", std::string(1, '\0')},
    GarbageCase{"field_without_line_end", "Subject: x"},
    GarbageCase{"field_ending_in_cr", "Subject: x\r"},
    GarbageCase{"encoded_word_openers", "Subject: =?=?=?=?\r\n\r\n"},
    GarbageCase{"encoded_word_cut_after_letter", "Subject: =?a?B?\r\n\r\n"},
    GarbageCase{"encoded_word_at_the_very_end", "Subject: =?a?Q?=4"},
    GarbageCase{"parameter_names_without_values", "Content-Type: a;;;;=;=\"\r\n\r\n"},
    GarbageCase{"multipart_ending_at_first_delimiter", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b"},
    GarbageCase{"multipart_ending_after_delimiter_cr", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r"},
    GarbageCase{"multipart_ending_after_delimiter_line", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"},
    GarbageCase{"multipart_close_cut_short", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b-"},
    GarbageCase{"multipart_header_ends_with_lone_cr", "Content-Type: multipart/mixed; boundary=b\r\n\r"},
    GarbageCase{"boundary_holding_line_end", "Content-Type: multipart/mixed; boundary=\"a\r\n b\"\r\n\r\n--a\r\n b\r\n\r\nx\r\n--a\r\n b--\r\n"},
    GarbageCase{"delimiters_back_to_back", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n--b\r\n--b\r\n--b--\r\n"},
    GarbageCase{"base64_part_of_padding", "Content-Transfer-Encoding: base64\r\n\r\n===="},
    GarbageCase{"qp_part_ending_in_equals", "Content-Transfer-Encoding: quoted-printable\r\n\r\nab="},
    GarbageCase{"rfc2231_huge_section_numbers", "Content-Type: a/b; name*99999999999=x; name*0*=''%; name*1*=%F\r\n\r\n"},
    GarbageCase{"high_bytes_everywhere", "\xff\xfe: \xff\r\n\xff\r\n\r\n\xff"}),
    CRowName());

// Loads each fixture cut to every length from 0 to its full size, so every byte position is tried
// as the end of the data.
TEST(GarbageInput, EveryPrefixOfEveryFixture)
{
    for (const char* name : kFixtures) {
        const std::string data = ReadFixture(name);
        // ReadTestFile returns an empty string when the file cannot be opened, so this catches a
        // fixture that was not found.
        ASSERT_FALSE(data.empty()) << name;
        for (size_t n = 0; n <= data.size(); ++n) LoadAndWalk(std::string_view(data).substr(0, n));
    }
}

TEST(GarbageInput, MutatedFixtures)
{
    // The fixed seed makes every run produce the same mutations, so a failure repeats.
    std::mt19937 rng(2231);
    const std::string_view pieces[] = {"\r\n", "\r", "\n", "--", "=?", "?=", "\"", ";", "=", "\0", "*0*=", "%"};
    for (const char* name : kFixtures) {
        const std::string original = ReadFixture(name);
        for (int nRound = 0; nRound < 200; ++nRound) {
            std::string data = original;
            // Makes one to four edits per round, and stops once the data is empty because rng() %
            // data.size() would then divide by zero.
            for (int nEdit = static_cast<int>(rng() % 4) + 1; nEdit > 0 && !data.empty(); --nEdit) {
                const size_t at = rng() % data.size();
                switch (rng() % 3) {
                case 0: data[at] = static_cast<char>(rng()); break;
                // Erases up to 7 bytes; std::string::erase stops at the end of the string.
                case 1: data.erase(at, rng() % 8); break;
                default: {
                    const std::string_view piece = pieces[rng() % std::size(pieces)];
                    // The "\0" entry becomes a zero-length string_view because its length is
                    // measured up to the first NUL, so it is replaced here by a one-byte NUL.
                    data.insert(at, piece.empty() ? std::string_view("\0", 1) : piece);
                }
                }
            }
            LoadAndWalk(data);
        }
    }
}

TEST(GarbageInput, EveryCorpusMessage)
{
    namespace fs = std::filesystem;
    const fs::path corpus(ORVANE_CORPUS_DIR);
    std::error_code error;
    // The error_code overloads report a missing or unreadable directory through error instead of
    // throwing, and the test is skipped in that case.
    if (!fs::is_directory(corpus, error)) GTEST_SKIP() << "no corpus at " << corpus;
    int nFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".eml") continue;
        const std::string data = ReadTestFile(entry.path().string());
        SCOPED_TRACE(entry.path().string());
        LoadAndWalk(data);
        // Each message is loaded as stored and again with bare LFs turned into CRLF, since fields
        // end only at CRLF.
        LoadAndWalk(WithCrLf(data));
        ++nFiles;
    }
    // Requires at least one .eml file, so an empty corpus directory cannot pass silently.
    EXPECT_GT(nFiles, 0);
}
