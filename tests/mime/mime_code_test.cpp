/*
 * Tests the body transfer coders (plain copy, quoted-printable and base64) and the registry that
 * picks one from a Content-Transfer-Encoding value. RunCoder drives any coder through SetInput,
 * GetOutputLength and GetOutput, and checks that the returned count stays within both the stated
 * bound and the capacity. Parameterised row tables fix the decoding edge cases. Seeded random
 * round trips check that encoding then decoding gives back the bytes. Byte-by-byte reference
 * decoders check the DecodeBytes paths of both coders under random input and random capacities.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "mime/mime_code.h"
#include "mime/mime_coder_registry.h"
#include "mime_test_util.h"

namespace {

// SetInput comes first because GetOutputLength reports a bound for the input length and direction
// just set. A negative nCapacity means the buffer is sized to that bound. The string is then cut
// to the count GetOutput returns.
std::string RunCoder(CMimeCodeBase& coder, std::string_view in, bool bEncode, int64_t nCapacity = -1)
{
    CExactBuffer input(in);
    coder.SetInput(input.Data(), input.Length(), bEncode);
    const int64_t nBound = coder.GetOutputLength();
    if (nCapacity < 0) nCapacity = nBound;
    std::string out(static_cast<size_t>(nCapacity), '\0');
    const int64_t n = coder.GetOutput(out.data(), nCapacity);
    // These two checks catch a coder that reports more bytes than it was allowed to write, or more
    // than its own bound promised.
    EXPECT_LE(n, nCapacity);
    EXPECT_LE(n, nBound);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Taking an rvalue lets each test build a temporary coder inside the call. The capacity is always
// the coder's own bound.
std::string Decode(CMimeCodeBase&& coder, std::string_view in) { return RunCoder(coder, in, false); }
std::string Encode(CMimeCodeBase&& coder, std::string_view in) { return RunCoder(coder, in, true); }

// One table row: name labels the row, and in is fed to the coder, which must give exactly out.
struct CodeCase {
    const char* name;
    std::string in;
    std::string out;
};

} // namespace

class QuotedPrintableDecode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(QuotedPrintableDecode, GivesExpectedBytes)
{
    EXPECT_EQ(Decode(CMimeCodeQP(), GetParam().in), GetParam().out);
}

// Only the first character after '=' is checked as a hex digit. So "=4G" gives '@': 'G' maps to
// (0x47 - 0x37) & 0x0F = 0, which makes 0x40. If the first character is not a hex digit, as in
// "=e9", the '=' is dropped and the rest is copied. An '=' with fewer than two bytes after it ends
// decoding.
INSTANTIATE_TEST_SUITE_P(Rows, QuotedPrintableDecode, ::testing::Values(
    CodeCase{"escaped_equals", "a=3Db", "a=b"},
    CodeCase{"lower_case_second_digit_still_decodes", "a=3db", "a=b"},
    CodeCase{"lower_case_first_digit_drops_the_equals", "=e9", "e9"},
    CodeCase{"unchecked_second_digit", "=4G", "@"},
    CodeCase{"high_byte", "caf=E9", "caf\xe9"},
    CodeCase{"soft_line_break", "abc=\r\ndef", "abcdef"},
    CodeCase{"equals_before_bare_lf_keeps_the_lf", "abc=\ndef", "abc\ndef"},
    CodeCase{"equals_before_lone_cr", "a=\rb", "a\rb"},
    CodeCase{"truncated_escape_at_end", "abc=4", "abc"},
    CodeCase{"equals_at_end", "abc=", "abc"},
    CodeCase{"white_space_and_line_ends_pass", "a b\t\r\nc \r\n", "a b\t\r\nc \r\n"},
    CodeCase{"underscore_is_not_a_space_in_a_body", "a_b", "a_b"},
    CodeCase{"nul_bytes_pass", std::string("a\0b=00", 6), std::string("a\0b\0", 4)},
    CodeCase{"empty", "", ""}),
    CRowName());

// With a capacity of 2, "=41=42=43" stops after two decoded bytes even though more escapes remain.
TEST(QuotedPrintableDecode, StopsWhenTheOutputIsFull)
{
    EXPECT_EQ(RunCoder(*std::make_unique<CMimeCodeQP>(), "abcdef", false, 3), "abc");
    EXPECT_EQ(RunCoder(*std::make_unique<CMimeCodeQP>(), "=41=42=43", false, 2), "AB");
}

// With the last argument true, DecodeBytes reads '_' as a space, while the escape "=5F" still
// yields an underscore.
TEST(QuotedPrintableDecode, UnderscoreFlavourOfEncodedWords)
{
    const std::string in = "a_b=5F";
    std::string out(in.size(), '\0');
    out.resize(static_cast<size_t>(CMimeCodeQP::DecodeBytes(in.data(), 6, out.data(), 6, true)));
    EXPECT_EQ(out, "a b_");
}

// Body parts: RFC 2045 says bytes outside the alphabet are ignored.
class Base64BodyDecode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(Base64BodyDecode, GivesExpectedBytes)
{
    EXPECT_EQ(Decode(CMimeCodeBase64(), GetParam().in), GetParam().out);
}

// A single character after the last full group carries only six bits, so "SGVsb" writes nothing
// for it. Two characters carry twelve bits, enough for one byte. Decoding ends at the first '=',
// so in "SGk=SGk=" the second group is never read.
INSTANTIATE_TEST_SUITE_P(Rows, Base64BodyDecode, ::testing::Values(
    CodeCase{"padded", "SGVsbG8=", "Hello"},
    CodeCase{"line_break_inside", "SGVs\r\nbG8=", "Hello"},
    CodeCase{"space_inside_is_skipped", "SGVs bG8=", "Hello"},
    CodeCase{"tab_and_stray_bytes_are_skipped", "S*G-V.s\tb!G8\xff", "Hello"},
    CodeCase{"bare_lf_lines", "SGVs\nbG8s\nIHdvcmxk\n", "Hello, world"},
    CodeCase{"unpadded", "SGVsbG8", "Hello"},
    CodeCase{"ends_at_padding", "SGk=SGk=", "Hi"},
    CodeCase{"single_trailing_character_writes_nothing", "SGVsb", "Hel"},
    CodeCase{"two_trailing_characters_write_one_byte", "SGVsbG", "Hell"},
    CodeCase{"all_byte_values", "AAECA/7/", std::string("\x00\x01\x02\x03\xfe\xff", 6)},
    CodeCase{"only_stray_bytes", " \t!\r\n", ""},
    CodeCase{"empty", "", ""}),
    CRowName());

// Encoded words keep stopping at the first byte outside the alphabet.
class Base64WordDecode : public ::testing::TestWithParam<CodeCase> {};

// SetSkipStrayBytes(false) gives the encoded-word rule: CR and LF are still skipped, but any other
// byte outside the alphabet ends decoding.
TEST_P(Base64WordDecode, StopsAtTheFirstStrayByte)
{
    CMimeCodeBase64 coder;
    coder.SetSkipStrayBytes(false);
    EXPECT_EQ(RunCoder(coder, GetParam().in, false), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Rows, Base64WordDecode, ::testing::Values(
    CodeCase{"padded", "SGVsbG8=", "Hello"},
    CodeCase{"line_break_is_skipped", "SGVs\r\nbG8=", "Hello"},
    CodeCase{"space_stops", "SGVs bG8=", "Hel"},
    CodeCase{"address_after_unterminated_word", "Qm9i <a@b>", "Bob"},
    CodeCase{"stray_byte_stops", "SGVs*bG8=", "Hel"}),
    CRowName());

TEST(Base64Decode, StopsWhenTheOutputIsFull)
{
    EXPECT_EQ(RunCoder(*std::make_unique<CMimeCodeBase64>(), "SGVsbG8sIHdvcmxk", false, 4), "Hell");
    EXPECT_EQ(RunCoder(*std::make_unique<CMimeCodeBase64>(), "SGVsbG8sIHdvcmxk", false, 1), "H");
}

// For nHuge = 3,000,000,001 the decode bound is 3,000,000,001 * 3 / 4 + 2 = 2,250,000,002, which
// is above INT_MAX. For encoding, (nHuge + 2) / 3 * 4 = 4,000,000,004 characters, plus two bytes
// per full 76-character line and two more.
TEST(Base64Decode, BoundsAreSixtyFourBit)
{
    // No byte is read to compute a bound, so a length past 4 GiB is safe to state here.
    const int64_t nHuge = 3'000'000'001;
    CMimeCodeBase64 coder;
    coder.SetInput("", nHuge, false);
    EXPECT_EQ(coder.GetOutputLength(), nHuge * 3 / 4 + 2);
    EXPECT_GT(coder.GetOutputLength(), int64_t{INT_MAX});
    coder.SetInput("", nHuge, true);
    const int64_t nChars = (nHuge + 2) / 3 * 4;
    EXPECT_EQ(coder.GetOutputLength(), nChars + nChars / 76 * 2 + 2);
    // Integer division matters: DecodedBound(5) is 15 / 4 + 2 = 5, and DecodedBound(0) is still 2.
    for (int64_t n : {0, 1, 2, 3, 4, 5, 1000, 1001, 1002, 1003})
        EXPECT_EQ(CMimeCodeBase64::DecodedBound(n), n * 3 / 4 + 2) << n;
}

// The base coder copies bytes unchanged, including NUL, "=3D" and CR LF, and stops at the
// capacity.
TEST(PlainCopy, CopiesUpToTheCapacity)
{
    EXPECT_EQ(Decode(CMimeCodeBase(), std::string("a\0=3D\r\n", 7)), std::string("a\0=3D\r\n", 7));
    EXPECT_EQ(RunCoder(*std::make_unique<CMimeCodeBase>(), "abcdef", false, 2), "ab");
}

// ---------------------------------------------------------------- the registry's transfer coders

enum class ECoderKind { Plain, QuotedPrintable, Base64 };

// Any coder that is neither a CMimeCodeQP nor a CMimeCodeBase64, including the base class, counts
// as Plain.
ECoderKind KindOf(const CMimeCodeBase& coder)
{
    if (dynamic_cast<const CMimeCodeQP*>(&coder)) return ECoderKind::QuotedPrintable;
    if (dynamic_cast<const CMimeCodeBase64*>(&coder)) return ECoderKind::Base64;
    return ECoderKind::Plain;
}

struct TransferCase {
    const char* name;
    const char* encoding;   // null: no Content-Transfer-Encoding field
    ECoderKind kind;
};

class TransferCoderChoice : public ::testing::TestWithParam<TransferCase> {};

// For every row here the registry returns a coder. A null or unknown encoding name falls back to a
// plain coder rather than null.
TEST_P(TransferCoderChoice, MatchesTheWholeTrimmedNameIgnoringCase)
{
    const auto pCoder = CMimeCoderRegistry::Instance().CreateTransferCoder(GetParam().encoding);
    ASSERT_NE(pCoder, nullptr);
    EXPECT_EQ(KindOf(*pCoder), GetParam().kind);
}

// Blanks and folded line breaks around the name are trimmed. Extra characters such as "base64x",
// or a blank inside the name, stop the match.
INSTANTIATE_TEST_SUITE_P(Rows, TransferCoderChoice, ::testing::Values(
    TransferCase{"base64", "base64", ECoderKind::Base64},
    TransferCase{"base64_mixed_case", "Base64", ECoderKind::Base64},
    TransferCase{"base64_trailing_blank", "base64 ", ECoderKind::Base64},
    TransferCase{"base64_folded_onto_next_line", "\r\n base64\t", ECoderKind::Base64},
    TransferCase{"quoted_printable", "Quoted-Printable", ECoderKind::QuotedPrintable},
    TransferCase{"missing_field", nullptr, ECoderKind::Plain},
    TransferCase{"empty", "", ECoderKind::Plain},
    TransferCase{"seven_bit", "7bit", ECoderKind::Plain},
    TransferCase{"eight_bit", "8bit", ECoderKind::Plain},
    TransferCase{"uuencode", "x-uuencode", ECoderKind::Plain},
    TransferCase{"longer_name", "base64x", ECoderKind::Plain},
    TransferCase{"inner_blank", "base 64", ECoderKind::Plain}),
    CRowName());

// A freshly built registry has no rows until RegisterStandardCoders is called. Registering a name
// in any case replaces that row, and registering nullptr removes it. Other names keep their rows,
// and the shared Instance is a separate object.
TEST(CoderRegistry, RegisteringReplacesOrRemovesRowsOfThatName)
{
    CMimeCoderRegistry registry;
    EXPECT_EQ(KindOf(*registry.CreateTransferCoder("base64")), ECoderKind::Plain);   // empty tables
    registry.RegisterStandardCoders();
    EXPECT_EQ(KindOf(*registry.CreateTransferCoder("BASE64")), ECoderKind::Base64);
    // The lambda returns unique_ptr<CMimeCodeBase> so that it fits the factory type stored for
    // base64.
    registry.RegisterTransferCoder("Base64", [] { return std::unique_ptr<CMimeCodeBase>(std::make_unique<CMimeCodeQP>()); });
    EXPECT_EQ(KindOf(*registry.CreateTransferCoder("base64")), ECoderKind::QuotedPrintable);
    registry.RegisterTransferCoder("BASE64", nullptr);
    EXPECT_EQ(KindOf(*registry.CreateTransferCoder("base64")), ECoderKind::Plain);
    EXPECT_EQ(KindOf(*registry.CreateTransferCoder("quoted-printable")), ECoderKind::QuotedPrintable);
    // the shared registry is not affected
    EXPECT_EQ(KindOf(*CMimeCoderRegistry::Instance().CreateTransferCoder("base64")), ECoderKind::Base64);
}

// ---------------------------------------------------------------- encoding (storing only)

TEST(Base64Encode, WritesLinesOfSeventySixCharacters)
{
    // Encoded base64 ends every line, the last included, with CR LF unless SetLineBreaks(false) is
    // called. Empty input gives no line end at all.
    EXPECT_EQ(Encode(CMimeCodeBase64(), "Hello"), "SGVsbG8=\r\n");
    CMimeCodeBase64 noBreaks;
    noBreaks.SetLineBreaks(false);
    EXPECT_EQ(RunCoder(noBreaks, "Hello", true), "SGVsbG8=");
    EXPECT_EQ(Encode(CMimeCodeBase64(), ""), "");

    // 57 bytes make 19 groups of four, exactly one 76-character line. A 58th byte starts a second
    // line holding one padded group.
    const std::string line57(57, 'x');
    const std::string one = Encode(CMimeCodeBase64(), line57);
    EXPECT_EQ(one.size(), 78u);
    EXPECT_EQ(one.substr(76), "\r\n");
    const std::string two = Encode(CMimeCodeBase64(), line57 + "y");
    EXPECT_EQ(two.substr(76, 2), "\r\n");
    EXPECT_EQ(two.substr(78), "eQ==\r\n");
}

// Every byte value at every place of a line, against the plain definition: six bits a
// character, lines of 76 characters ended by CR LF, the last group padded with '='.
TEST(Base64Encode, MatchesThePlainDefinitionForAnyBytesAndLength)
{
    // Packs up to three bytes into 24 bits and writes nHave + 1 characters, padding the rest with
    // '='. One byte therefore gives two characters and "==". CR LF follows each 76 characters, and
    // one more ends a partial last line.
    const auto plainBase64 = [](std::string_view bytes) {
        static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string strOut;
        size_t nLine = 0;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            const size_t nHave = std::min<size_t>(3, bytes.size() - i);
            unsigned v = 0;
            for (size_t k = 0; k < 3; ++k)
                v = (v << 8) | (k < nHave ? static_cast<unsigned char>(bytes[i + k]) : 0u);
            for (size_t k = 0; k < 4; ++k)
                strOut += k <= nHave ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
            if ((nLine += 4) == 76) {
                strOut += "\r\n";
                nLine = 0;
            }
        }
        return nLine ? strOut + "\r\n" : strOut;
    };
    // The first 256 bytes are every byte value in order. The rest come from a fixed linear
    // congruential sequence, so every run sees the same input.
    std::string bytes;
    unsigned nState = 12345;
    for (int i = 0; i < 1200; ++i) {
        nState = nState * 1103515245u + 12345u;
        bytes += static_cast<char>(i < 256 ? i : static_cast<int>(nState >> 16));
    }
    // Lengths 57 and 114 end exactly on one and two full lines, and their neighbours fall just
    // before or after. Starting at offset 1 moves every byte to a different place in its group of
    // three.
    for (const size_t nLength : {size_t{1}, size_t{2}, size_t{3}, size_t{56}, size_t{57}, size_t{58}, size_t{114},
                                 size_t{171}, size_t{256}, size_t{1199}, size_t{1200}}) {
        for (const size_t nStart : {size_t{0}, size_t{1}}) {
            const std::string_view piece = std::string_view(bytes).substr(nStart, nLength - nStart);
            EXPECT_EQ(Encode(CMimeCodeBase64(), piece), plainBase64(piece)) << nLength << " from " << nStart;
        }
    }
}

TEST(QuotedPrintableEncode, EscapesWhatIsNotPrintable)
{
    // Both '=' and 8-bit bytes are escaped. A blank or tab just before a line end, or at the very
    // end, becomes =20 or =09. A '.' alone on a line becomes =2E. SetQuoteLineBreaks(true) escapes
    // CR and LF too.
    EXPECT_EQ(Encode(CMimeCodeQP(), "a=b caf\xe9"), "a=3Db caf=E9");
    EXPECT_EQ(Encode(CMimeCodeQP(), "end "), "end=20");
    EXPECT_EQ(Encode(CMimeCodeQP(), "a \r\nb\t\r\n"), "a=20\r\nb=09\r\n");
    EXPECT_EQ(Encode(CMimeCodeQP(), "x\r\n.\r\ny"), "x\r\n=2E\r\ny");
    CMimeCodeQP quoting;
    quoting.SetQuoteLineBreaks(true);
    EXPECT_EQ(RunCoder(quoting, "a\r\nb", true), "a=0D=0Ab");
}

// Every encoded line must be at most 76 characters, and each line end must be a soft break placed
// after a blank. The text must still decode back. A 200-byte run with no blank must round-trip as
// well.
TEST(QuotedPrintableEncode, BreaksLongLinesAtWhiteSpace)
{
    std::string text;
    for (int i = 0; i < 40; ++i) text += "word ";
    text += "end";
    const std::string encoded = Encode(CMimeCodeQP(), text);
    size_t nStart = 0;
    while (nStart < encoded.size()) {
        size_t nEnd = encoded.find("\r\n", nStart);
        if (nEnd == std::string::npos) nEnd = encoded.size();
        EXPECT_LE(nEnd - nStart, 76u);
        if (nEnd < encoded.size()) {
            EXPECT_EQ(encoded[nEnd - 1], '=');   // soft breaks only
            EXPECT_EQ(encoded[nEnd - 2], ' ');   // right after a blank
        }
        nStart = nEnd + 2;
    }
    EXPECT_EQ(Decode(CMimeCodeQP(), encoded), text);

    const std::string unbroken(200, 'x');
    EXPECT_EQ(Decode(CMimeCodeQP(), Encode(CMimeCodeQP(), unbroken)), unbroken);
}

TEST(TransferEncoding, RoundTripsArbitraryBytes)
{
    // The fixed seed keeps the inputs repeatable. Lengths run from 0 to 299, so empty input is
    // covered.
    std::mt19937 rng(7);
    for (int nRound = 0; nRound < 50; ++nRound) {
        std::string bytes(static_cast<size_t>(rng() % 300), '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        EXPECT_EQ(Decode(CMimeCodeBase64(), Encode(CMimeCodeBase64(), bytes)), bytes);
        EXPECT_EQ(Decode(CMimeCodeQP(), Encode(CMimeCodeQP(), bytes)), bytes);
    }
}

// The buffer is eight bytes longer than the capacity and filled with '#'. Any write past nCapacity
// shows up in that tail. Each capacity from 1 to 199 cuts the encoded output at a different place.
TEST(TransferEncoding, NeverWritesPastTheCapacity)
{
    const std::string text = "caf\xe9 au lait = tea \r\n.\r\n" + std::string(100, 'z');
    for (int64_t nCapacity = 1; nCapacity < 200; ++nCapacity) {
        std::unique_ptr<CMimeCodeBase> coders[] = {std::make_unique<CMimeCodeQP>(), std::make_unique<CMimeCodeBase64>()};
        for (const auto& pCoder : coders) {
            std::string out(static_cast<size_t>(nCapacity) + 8, '#');
            pCoder->SetInput(text.data(), static_cast<int64_t>(text.size()), true);
            EXPECT_LE(pCoder->GetOutput(out.data(), nCapacity), nCapacity);
            EXPECT_EQ(out.substr(static_cast<size_t>(nCapacity)), std::string(8, '#'));
        }
    }
}

// ---------------------------------------------------------------- the bulk paths against the plain rule

namespace {

// The decoding rules written out byte by byte, without any bulk path.
std::string ReferenceBase64(std::string_view in, size_t nCapacity, bool bSkipStrayBytes)
{
    // CR and LF are always skipped. Other bytes outside the alphabet are skipped only when
    // bSkipStrayBytes is set, and '=' always ends decoding. In each group of four, character 0
    // gives the top six bits and character 1 completes the first byte, keeping four bits.
    // Character 2 completes the second byte, keeping two, and character 3 completes the third.
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned nCount = 0, nAccum = 0;
    for (size_t i = 0; i < in.size() && out.size() < nCapacity; ++i) {
        const char c = in[i];
        if (c == '\r' || c == '\n') continue;
        const size_t v = alphabet.find(c);
        if (v == std::string_view::npos) {
            if (bSkipStrayBytes && c != '=') continue;
            break;
        }
        switch (nCount++ % 4) {
        case 0: nAccum = (v << 2) & 0xFF; break;
        case 1: out += static_cast<char>(nAccum | (v >> 4)); nAccum = (v << 4) & 0xFF; break;
        case 2: out += static_cast<char>(nAccum | (v >> 2)); nAccum = (v << 6) & 0xFF; break;
        default: out += static_cast<char>(nAccum | v); break;
        }
    }
    return out;
}

std::string ReferenceQp(std::string_view in, size_t nCapacity)
{
    // Digits map by subtracting 0x30 and any other character by subtracting 0x37, masked to four
    // bits. So an unchecked second character like 'G' becomes 0.
    auto digit = [](unsigned char c) { return (c <= '9' ? c - 0x30u : c - 0x37u) & 0x0Fu; };
    std::string out;
    for (size_t i = 0; i < in.size() && out.size() < nCapacity; ++i) {
        if (in[i] != '=') {
            out += in[i];
            continue;
        }
        // An '=' with fewer than two bytes after it ends decoding without writing anything for it.
        if (in.size() - i < 3) break;
        const char c1 = in[i + 1];
        if ((c1 >= '0' && c1 <= '9') || (c1 >= 'A' && c1 <= 'F')) {
            out += static_cast<char>((digit(c1) << 4) | digit(static_cast<unsigned char>(in[i + 2])));
            i += 2;
        } else if (c1 == '\r' && in[i + 2] == '\n') {
            i += 2;
        } else {
            // Otherwise the '=' is dropped and the next byte is copied, so "=e9" gives "e9" and
            // "=\n" gives "\n".
            out += c1;
            i += 1;
        }
    }
    return out;
}

} // namespace

// Random inputs are built from pieces, mostly whole base64 groups with an occasional stray or
// break piece. DecodeBytes must match the reference with a random skip mode and capacity.
TEST(TransferDecode, BulkPathsFollowTheByteRule)
{
    std::mt19937 rng(2045);
    const std::string_view base64Pieces[] = {"QUJD", "ZGVm", "+/09", "\r\n", " ", "=", "*", "\t", "A", "\xff"};
    const std::string_view qpPieces[] = {"abc ", "=3D", "=\r\n", "=4", "=e9", "=", "\r\n", "=A", "x"};
    for (int nRound = 0; nRound < 400; ++nRound) {
        std::string base64, qp;
        for (int i = static_cast<int>(rng() % 80); i > 0; --i) {
            // mostly clean groups, so the bulk loops run long before a stray byte
            base64 += rng() % 6 ? base64Pieces[rng() % 3] : base64Pieces[rng() % std::size(base64Pieces)];
            qp += qpPieces[rng() % std::size(qpPieces)];
        }
        const bool bSkip = rng() % 2;
        // A capacity equal to the input length never limits the reference, since it writes at most
        // one byte per byte read. The other half of the rounds picks a random smaller capacity to
        // test cutting.
        const size_t nCapacity = rng() % 2 ? base64.size() : rng() % (base64.size() + 1);
        std::string out(nCapacity, '\0');
        out.resize(static_cast<size_t>(CMimeCodeBase64::DecodeBytes(base64.data(), static_cast<int64_t>(base64.size()),
                                                                    out.data(), static_cast<int64_t>(nCapacity), bSkip)));
        EXPECT_EQ(out, ReferenceBase64(base64, nCapacity, bSkip)) << base64;

        const size_t nQpCapacity = rng() % 2 ? qp.size() : rng() % (qp.size() + 1);
        std::string qpOut(nQpCapacity, '\0');
        qpOut.resize(static_cast<size_t>(CMimeCodeQP::DecodeBytes(qp.data(), static_cast<int64_t>(qp.size()),
                                                                 qpOut.data(), static_cast<int64_t>(nQpCapacity), false)));
        EXPECT_EQ(qpOut, ReferenceQp(qp, nQpCapacity)) << qp;
    }
}
