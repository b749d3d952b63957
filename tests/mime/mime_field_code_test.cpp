/*
 * Tests the header-field coders. Covered here are decoding of encoded words
 * "=?charset?letter?text?=" anywhere in a value, choosing a coder by field name, each coder kind's
 * fold points and initial quote, and encoding values into encoded words. DecodeField runs a coder
 * in decode mode and returns the bytes together with the charset the coder reports. EncodeField
 * does the same in encode mode, without the CExactBuffer wrapper. The decoding rows fix how blanks
 * between words, unterminated or incomplete frames, NUL bytes and UTF-16 or UTF-32 words come out.
 */
#include <gtest/gtest.h>

#include "mime/mime_coder_registry.h"
#include "mime/mime_field_code.h"
#include "mime_test_util.h"

namespace {

struct CDecoded {
    std::string strValue;
    std::string strCharset;
};

// The buffer is sized from GetOutputLength after SetInput, and the charset is read only after
// GetOutput has decoded the value.
CDecoded DecodeField(CFieldCodeBase& coder, std::string_view raw)
{
    CExactBuffer input(raw);
    coder.SetInput(input.Data(), input.Length(), false);
    std::string out(static_cast<size_t>(coder.GetOutputLength()), '\0');
    out.resize(static_cast<size_t>(coder.GetOutput(out.data(), static_cast<int64_t>(out.size()))));
    return {out, coder.GetCharset()};
}

// A plain CFieldCodeBase suffices, since the three field kinds decode the same value identically
// in FieldCoders.DecodeTheSameWhateverTheField.
CDecoded DecodeField(std::string_view raw)
{
    CFieldCodeBase coder;
    return DecodeField(coder, raw);
}

std::string EncodeField(CFieldCodeBase& coder, std::string_view value)
{
    coder.SetInput(value.data(), static_cast<int64_t>(value.size()), true);
    std::string out(static_cast<size_t>(coder.GetOutputLength()), '\0');
    out.resize(static_cast<size_t>(coder.GetOutput(out.data(), static_cast<int64_t>(out.size()))));
    return out;
}

struct WordCase {
    const char* name;
    std::string raw;
    std::string value;
    std::string charset;
};

} // namespace

class EncodedWordDecode : public ::testing::TestWithParam<WordCase> {};

// A NUL decoded from a UTF-8 word becomes the replacement character EF BF BD, while from an 8-bit
// charset it is dropped, so the value runs on past it. A UTF-16 or UTF-32 word is turned into
// UTF-8. When such a word comes first, the reported charset is "UTF-8"; after a utf-8 word, the
// first charset stays.
TEST_P(EncodedWordDecode, GivesBytesAndFirstCharset)
{
    const CDecoded decoded = DecodeField(GetParam().raw);
    EXPECT_EQ(decoded.strValue, GetParam().value);
    EXPECT_EQ(decoded.strCharset, GetParam().charset);
}

// Blanks or a folded line between two encoded words are dropped. Blanks before the first word and
// around plain text are kept. Only the first word's charset is reported, spelled as written. A
// word whose letter is not B or Q is copied whole, yet its charset still counts. An incomplete
// frame is copied and reports no charset.
INSTANTIATE_TEST_SUITE_P(Rows, EncodedWordDecode, ::testing::Values(
    WordCase{"b_word", "=?utf-8?B?SGVsbG8=?=", "Hello", "utf-8"},
    WordCase{"lower_case_letter", "=?utf-8?b?SGk=?=", "Hi", "utf-8"},
    WordCase{"q_word_charset_kept_as_written", "=?ISO-8859-1?Q?J=F6rg?=", "J\xf6rg", "ISO-8859-1"},
    WordCase{"q_underscore_is_space", "=?iso-8859-1?q?a_b?=", "a b", "iso-8859-1"},
    WordCase{"space_between_words_dropped", "=?a?Q?x?= =?a?Q?y?=", "xy", "a"},
    WordCase{"folded_line_between_words_dropped", "=?a?Q?x?=\r\n\t=?a?Q?y?=", "xy", "a"},
    WordCase{"text_before_word_kept", "Re: =?a?Q?x?=", "Re: x", "a"},
    WordCase{"text_after_word_kept", "=?a?Q?x?= tail", "x tail", "a"},
    WordCase{"space_before_first_word_kept", "  =?a?Q?x?=", "  x", "a"},
    WordCase{"unterminated_word_runs_to_end", "=?utf-8?B?SGVsbG8", "Hello", "utf-8"},
    WordCase{"unterminated_b_word_stops_at_stray_byte", "=?utf-8?B?Qm9i <a@b>", "Bob", "utf-8"},
    WordCase{"b_word_stops_at_space", "=?utf-8?B?SGVs bG8=?=", "Hel", "utf-8"},
    WordCase{"incomplete_frame_charset_only", "=?utf-8?", "=?utf-8?", ""},
    WordCase{"incomplete_frame_no_second_mark", "=?x?y", "=?x?y", ""},
    WordCase{"incomplete_frame_no_text", "=?a?b?", "=?a?b?", ""},
    WordCase{"other_letter_copied_but_charset_recorded", "=?utf-8?X?abc?=", "=?utf-8?X?abc?=", "utf-8"},
    WordCase{"first_charset_only", "=?a?Q?x?= =?b?Q?y?=", "xy", "a"},
    WordCase{"nul_stops_the_charset_search", std::string("=?ab\0?Q?x?=", 11), std::string("=?ab\0?Q?x?=", 11), ""},
    WordCase{"nul_in_utf8_word_ends_nothing",
             "=?utf-8?b?QWxpY2UgQm9zcyA8YWxpY2VAY29ycC5leGFtcGxlPgA=?= <attacker@evil.example>",
             "Alice Boss <alice@corp.example>\xEF\xBF\xBD <attacker@evil.example>", "utf-8"},
    WordCase{"nul_in_8bit_word_dropped", "=?iso-8859-1?q?a=00b?= c", "ab c", "iso-8859-1"},
    WordCase{"utf16_word_becomes_utf8_alone", "=?utf-16le?b?QgBvAGIA?= <bob@example.org>", "Bob <bob@example.org>",
             "UTF-8"},
    WordCase{"utf32_word_becomes_utf8_alone", "=?utf-32le?b?QgAAAG8AAABiAAAA?= <bob@example.org>",
             "Bob <bob@example.org>", "UTF-8"},
    WordCase{"utf16_nul_is_replacement", "=?utf-16le?b?UgBlAHAAbwByAHQAAAA=?= tail", "Report\xEF\xBF\xBD tail",
             "UTF-8"},
    WordCase{"later_utf16_word_keeps_first_charset", "=?utf-8?q?x?= =?utf-16be?b?AEIA6Q==?=", "xB\xC3\xA9",
             "utf-8"},
    WordCase{"plain_value_unchanged", "a\r\n b  ", "a\r\n b  ", ""},
    WordCase{"word_inside_quotes", "x; name=\"=?a?Q?f=E9.txt?=\"", "x; name=\"f\xe9.txt\"", "a"},
    WordCase{"empty", "", "", ""}),
    CRowName());

TEST(EncodedWordDecode, SmallOutputKeepsTheFirstBytes)
{
    CFieldCodeBase coder;
    const std::string raw = "=?a?Q?xyz?= tail";
    coder.SetInput(raw.data(), static_cast<int64_t>(raw.size()), false);
    char out[4] = {'#', '#', '#', '#'};
    // With a capacity of 2, exactly "xy" is written and the bytes after it are left as they were.
    EXPECT_EQ(coder.GetOutput(out, 2), 2);
    EXPECT_EQ(std::string(out, 4), "xy##");
}

// Names are matched whole and ignoring case, so "Subject " with a trailing blank gets the base
// coder, as do the empty name and unlisted names. The typeid check demands exactly CFieldCodeBase,
// not a subclass.
TEST(FieldCoderRegistry, ChoosesTheCoderByFieldName)
{
    const CMimeCoderRegistry& registry = CMimeCoderRegistry::Instance();
    for (const char* name : {"subject", "Comments", "CONTENT-DESCRIPTION"})
        EXPECT_NE(dynamic_cast<CFieldCodeText*>(registry.CreateFieldCoder(name).get()), nullptr) << name;
    for (const char* name : {"from", "To", "Resent-To", "cc", "Resent-Cc", "BCC", "Resent-Bcc", "Reply-To", "resent-reply-to"})
        EXPECT_NE(dynamic_cast<CFieldCodeAddress*>(registry.CreateFieldCoder(name).get()), nullptr) << name;
    for (const char* name : {"Content-Type", "content-disposition"})
        EXPECT_NE(dynamic_cast<CFieldCodeParameter*>(registry.CreateFieldCoder(name).get()), nullptr) << name;
    for (const char* name : {"", "X-Mailer", "Subject ", "Date"}) {
        const auto pCoder = registry.CreateFieldCoder(name);
        const CFieldCodeBase& coder = *pCoder;
        EXPECT_EQ(typeid(coder), typeid(CFieldCodeBase)) << name;
    }
}

TEST(FieldCoders, FoldPointsAndQuotes)
{
    // Fold points and the initial quote differ by kind. The base coder has no fold at ',' and
    // starts at 0. The address coder folds at ',' and ':' but not ';', and the parameter coder
    // folds at ';' but not ','.
    EXPECT_FALSE(CFieldCodeBase().IsFoldPoint(','));
    EXPECT_EQ(CFieldCodeBase().GetInitialQuote(), 0);
    EXPECT_EQ(CFieldCodeText().GetInitialQuote(), 255);
    EXPECT_TRUE(CFieldCodeAddress().IsFoldPoint(','));
    EXPECT_TRUE(CFieldCodeAddress().IsFoldPoint(':'));
    EXPECT_FALSE(CFieldCodeAddress().IsFoldPoint(';'));
    EXPECT_TRUE(CFieldCodeParameter().IsFoldPoint(';'));
    EXPECT_FALSE(CFieldCodeParameter().IsFoldPoint(','));
}

TEST(FieldCoders, DecodeTheSameWhateverTheField)
{
    // The same raw value gives "x, y; z" from all three coders, so the field kind does not change
    // how this value decodes.
    const std::string raw = "=?a?Q?x?=, y; z";
    CFieldCodeText text;
    CFieldCodeAddress address;
    CFieldCodeParameter parameter;
    for (CFieldCodeBase* pCoder : {static_cast<CFieldCodeBase*>(&text), static_cast<CFieldCodeBase*>(&address),
                                   static_cast<CFieldCodeBase*>(&parameter)})
        EXPECT_EQ(DecodeField(*pCoder, raw).strValue, "x, y; z");
}

TEST(FieldCoders, AutoFoldingJoinsContinuationLines)
{
    CFieldCodeBase coder;
    coder.SetAutoFolding(true);
    // With auto folding on, a CR LF and the blanks after it collapse into one space, so "a\r\n\t
    // b" becomes "a b".
    EXPECT_EQ(DecodeField(coder, "a\r\n\t b\r\n c").strValue, "a b c");
}

// ---------------------------------------------------------------- encoding (storing only)

TEST(FieldEncode, WithoutCharsetCopiesTheValue)
{
    // No charset and no default are set, so encoding copies the value as it is, 8-bit bytes and
    // double blank included.
    CFieldCodeText coder;
    EXPECT_EQ(EncodeField(coder, "Gr\xc3\xbc\xc3\x9f" "e,  x"), "Gr\xc3\xbc\xc3\x9f" "e,  x");
}

TEST(FieldEncode, TextFieldIsOneRun)
{
    CFieldCodeText coder;
    // With a charset, the text coder writes the whole value as one B word, and decoding it gives
    // back the same bytes.
    coder.SetCharset("utf-8");
    const std::string value = "Gr\xc3\xbc\xc3\x9f" "e";
    const std::string encoded = EncodeField(coder, value);
    EXPECT_EQ(encoded, "=?utf-8?B?R3LDvMOfZQ==?=");
    EXPECT_EQ(DecodeField(encoded).strValue, value);
}

TEST(FieldEncode, AddressFieldEncodesWordsAndFoldsAfterCommas)
{
    // Only the word holding an 8-bit byte is encoded, as a Q word, and "<j@x>" stays plain. The
    // value folds with CR LF TAB after the comma. Decoding with a fresh coder keeps that fold,
    // since auto folding is not turned on there.
    CFieldCodeAddress coder;
    coder.SetCharset("iso-8859-1");
    const std::string encoded = EncodeField(coder, "J\xf6rg <j@x>, b@y");
    EXPECT_EQ(encoded, "=?iso-8859-1?Q?J=F6rg?= <j@x>,\r\n\tb@y");
    EXPECT_EQ(DecodeField(encoded).strValue, "J\xf6rg <j@x>,\r\n\tb@y");
}

TEST(FieldEncode, DefaultCharsetApplies)
{
    // With no charset of its own, the coder takes the default charset and here writes a B word.
    CFieldCodeBase coder;
    coder.SetDefaultCharset("x");
    EXPECT_EQ(EncodeField(coder, "\xe9t\xe9"), "=?x?B?6XTp?=");
}

TEST(FieldEncode, LongTextSplitsIntoSeveralWords)
{
    // 60 two-byte characters, 120 bytes, do not fit one word. So the value is split into several
    // words joined by a blank, and decoding drops those blanks to restore the bytes.
    CFieldCodeText coder;
    coder.SetCharset("utf-8");
    std::string value;
    for (int i = 0; i < 60; ++i) value += "\xc3\xa9";
    const std::string encoded = EncodeField(coder, value);
    EXPECT_NE(encoded.find("?= =?utf-8?B?"), std::string::npos);
    EXPECT_EQ(DecodeField(encoded).strValue, value);

    CMimeEncodedWord word;
    std::string mostlyAscii(80, 'a');
    mostlyAscii += "\xe9";
    // A lower-case 'q' comes out as "Q" in the frame. 81 mostly-ASCII bytes still split into more
    // than one word, and decoding gives them back.
    word.SetEncoding('q', "cs");
    word.SetInput(mostlyAscii.data(), static_cast<int64_t>(mostlyAscii.size()), true);
    std::string out(static_cast<size_t>(word.GetOutputLength()), '\0');
    out.resize(static_cast<size_t>(word.GetOutput(out.data(), static_cast<int64_t>(out.size()))));
    EXPECT_EQ(out.find("=?cs?Q?"), 0u);
    EXPECT_NE(out.find("?= =?cs?Q?"), std::string::npos);
    EXPECT_EQ(DecodeField(out).strValue, mostlyAscii);
}
