/*
 * Checks ConvertHtmlToText against the text a reader should see. UTF-8 goes in through
 * std::string_view, and in two tests UTF-16 goes in through std::u16string_view. Every
 * parameterized suite shares the HtmlToText fixture and names each row by its name field. The
 * expected text puts CRLF between lines, a U+2022 bullet before list items and a tab between table
 * cells. The later tests build very large, deep or random inputs, where the point is that every
 * word arrives and the call returns.
 */
#include "mail/html_to_text.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct HtmlTextCase
{
    const char* name;
    std::string html;
    std::u16string text;
};

void PrintTo(const HtmlTextCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class HtmlToText : public ::testing::TestWithParam<HtmlTextCase> {};

TEST_P(HtmlToText, GivesTheTextABrowserShows)
{
    EXPECT_EQ(ConvertHtmlToText(std::string_view(GetParam().html)), GetParam().text);
}

// Runs of white space collapse to one space. div, br, hr and table rows give one line break, while
// p, headings and blockquote give an empty line. Breaks at the very start or end are dropped, and
// a br that closes a block adds no second break.
INSTANTIATE_TEST_SUITE_P(Layout, HtmlToText, ::testing::Values(
    HtmlTextCase{"empty", "", u""},
    HtmlTextCase{"only_white_space", " \r\n\t ", u""},
    HtmlTextCase{"plain_text_without_tags", "Hello world", u"Hello world"},
    HtmlTextCase{"white_space_collapses", "<p>  Hello \r\n\t  world  </p>", u"Hello world"},
    HtmlTextCase{"space_between_inline_elements_kept", "<b>bold</b> <i>italic</i>", u"bold italic"},
    HtmlTextCase{"no_space_invented_between_inline_elements", "<b>bo</b><i>ld</i>", u"bold"},
    HtmlTextCase{"br_breaks_the_line", "one<br>two<br/>three", u"one\r\ntwo\r\nthree"},
    HtmlTextCase{"two_br_give_an_empty_line", "one<br><br>two", u"one\r\n\r\ntwo"},
    HtmlTextCase{"br_at_block_end_adds_nothing", "<div>one<br></div><div>two</div>", u"one\r\ntwo"},
    HtmlTextCase{"white_space_around_br_dropped", "one  <br>  two", u"one\r\ntwo"},
    HtmlTextCase{"divs_on_their_own_lines", "<div>one</div><div>two</div>three", u"one\r\ntwo\r\nthree"},
    HtmlTextCase{"nested_divs_give_one_break", "<div><div><div>one</div></div></div><div>two</div>", u"one\r\ntwo"},
    HtmlTextCase{"paragraphs_apart_by_an_empty_line", "<p>one</p><p>two</p>", u"one\r\n\r\ntwo"},
    HtmlTextCase{"heading_then_paragraph", "<h1>Title</h1><p>Text</p>", u"Title\r\n\r\nText"},
    HtmlTextCase{"inline_text_then_paragraph", "intro<p>para</p>outro", u"intro\r\n\r\npara\r\n\r\noutro"},
    HtmlTextCase{"no_leading_or_trailing_breaks", "<br><p>text</p><br><br>", u"text"},
    HtmlTextCase{"blockquote", "before<blockquote>quoted</blockquote>after", u"before\r\n\r\nquoted\r\n\r\nafter"},
    HtmlTextCase{"horizontal_rule_breaks", "above<hr>below", u"above\r\nbelow"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each list level indents by two spaces. Numbering begins at the start attribute, so 7 gives "7. "
// and then "8. ". An item ends at the next li even without its end tag, and an empty item still
// prints its bullet with the blank after it trimmed.
INSTANTIATE_TEST_SUITE_P(Lists, HtmlToText, ::testing::Values(
    HtmlTextCase{"bullets", "<ul><li>one</li><li>two</li></ul>", u"\u2022 one\r\n\u2022 two"},
    HtmlTextCase{"unclosed_items", "<ul><li>one<li>two</ul>", u"\u2022 one\r\n\u2022 two"},
    HtmlTextCase{"white_space_after_bullet_dropped", "<ul><li>  one </li>\n<li>\ntwo</li></ul>", u"\u2022 one\r\n\u2022 two"},
    HtmlTextCase{"numbered", "<ol><li>one</li><li>two</li></ol>", u"1. one\r\n2. two"},
    HtmlTextCase{"numbered_from_start", "<ol start=\"7\"><li>seven</li><li>eight</li></ol>", u"7. seven\r\n8. eight"},
    HtmlTextCase{"nested_list_indented",
                 "<ul><li>a<ul><li>a1</li><li>a2</li></ul></li><li>b</li></ul>",
                 u"\u2022 a\r\n  \u2022 a1\r\n  \u2022 a2\r\n\u2022 b"},
    HtmlTextCase{"numbered_inside_bullets", "<ul><li>a<ol><li>x</li></ol></li></ul>", u"\u2022 a\r\n  1. x"},
    HtmlTextCase{"paragraph_in_item_stays_by_bullet", "<ul><li><p>one</p></li><li><p>two</p></li></ul>",
                 u"\u2022 one\r\n\r\n\u2022 two"},
    HtmlTextCase{"list_apart_from_text", "before<ul><li>item</li></ul>after", u"before\r\n\r\n\u2022 item\r\n\r\nafter"},
    HtmlTextCase{"empty_item_keeps_its_line", "<ul><li></li><li>two</li></ul>", u"\u2022\r\n\u2022 two"}),
    [](const auto& info) { return std::string(info.param.name); });

// Non-empty cells are joined by a tab and rows by CRLF. Blank cells add no tab, so five cells with
// two texts give a, a tab and b. A nested table ends its line before the outer cell that follows
// it.
INSTANTIATE_TEST_SUITE_P(Tables, HtmlToText, ::testing::Values(
    HtmlTextCase{"cells_separated_rows_on_lines",
                 "<table><tr><td>a</td><td>b</td></tr><tr><th>c</th> <td> d </td></tr></table>",
                 u"a\tb\r\nc\td"},
    HtmlTextCase{"empty_cells_add_no_separator", "<table><tr><td></td><td>a</td><td> </td><td>b</td><td></td></tr></table>",
                 u"a\tb"},
    HtmlTextCase{"layout_table_inside_cell",
                 "<table><tr><td><table><tr><td>in1</td><td>in2</td></tr></table></td><td>out</td></tr></table>",
                 u"in1\tin2\r\nout"},
    HtmlTextCase{"table_apart_from_text", "before<table><tr><td>x</td></tr></table>after", u"before\r\nx\r\nafter"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Links, HtmlToText, ::testing::Values(
    HtmlTextCase{"address_after_text", "See <a href=\"https://example.com/x?a=1&amp;b=2\">the page</a>.",
                 u"See the page <https://example.com/x?a=1&b=2>."},
    HtmlTextCase{"text_is_the_address", "<a href=\"https://example.com/\">https://example.com/</a>", u"https://example.com/"},
    HtmlTextCase{"text_is_the_address_without_scheme", "<a href=\"http://www.example.com/\">www.example.com</a>",
                 u"www.example.com"},
    HtmlTextCase{"mailto_keeps_only_text", "<a href=\"mailto:bob@example.com\">Bob</a>", u"Bob"},
    HtmlTextCase{"javascript_keeps_only_text", "<a href=\"javascript:alert(1)\">click</a>", u"click"},
    HtmlTextCase{"relative_keeps_only_text", "<a href=\"/local\">here</a>", u"here"},
    HtmlTextCase{"no_href_keeps_only_text", "<a name=\"top\">anchor</a>", u"anchor"},
    HtmlTextCase{"scheme_any_case_and_blanks_trimmed", "<a href=\"  HTTP://example.com/a\n b \">x</a>",
                 u"x <HTTP://example.com/a b>"},
    HtmlTextCase{"ftp", "<a href=\"ftp://files.example.com/f\">file</a>", u"file <ftp://files.example.com/f>"},
    HtmlTextCase{"picture_link_shows_address", "<p>intro</p><a href=\"https://e.com/c\"><img src=\"cid:x\"></a>",
                 u"intro\r\n\r\n<https://e.com/c>"},
    HtmlTextCase{"address_stays_with_text_before_break", "<div><a href=\"https://e.com\"><div>text</div></a></div>next",
                 u"text <https://e.com>\r\nnext"},
    HtmlTextCase{"link_text_collapsed", "<a href=\"https://e.com\">  two\n words  </a> after",
                 u"two words <https://e.com> after"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hidden elements and comments give nothing. Known entities decode, and unknown ones stay literal.
// &nbsp; stays as spaces inside a line, is trimmed at its end, and alone in a paragraph still
// makes a line. Each bad UTF-8 byte becomes one U+FFFD, so the overlong pair gives two and the
// encoded surrogate three, and a NUL becomes U+FFFD as well. A meta charset never changes how the
// UTF-8 input is read.
INSTANTIATE_TEST_SUITE_P(Content, HtmlToText, ::testing::Values(
    HtmlTextCase{"head_title_script_style_give_nothing",
                 "<html><head><title>T</title><style>p{color:red}</style><script>var x='<p>no</p>';</script></head>"
                 "<body><script>document.write('no')</script><style>.a{}</style>shown</body></html>",
                 u"shown"},
    HtmlTextCase{"comments_give_nothing", "a<!-- hidden <p>text</p> -->b", u"ab"},
    HtmlTextCase{"template_gives_nothing", "a<template><p>hidden</p></template>b", u"ab"},
    HtmlTextCase{"picture_gives_nothing", "a<img src=\"http://tracker.example/x.gif\" alt=\"pic\">b", u"ab"},
    HtmlTextCase{"entities_decoded", "&lt;tag&gt; &amp; &quot;q&quot; &eacute;t&eacute; &#8364; &#x1F600; &euro;",
                 u"<tag> & \"q\" \u00e9t\u00e9 \u20ac \U0001F600 \u20ac"},
    HtmlTextCase{"unknown_entity_kept", "a &bogus; b", u"a &bogus; b"},
    HtmlTextCase{"nbsp_does_not_collapse", "a&nbsp;&nbsp;&nbsp;b", u"a   b"},
    HtmlTextCase{"nbsp_at_line_end_trimmed", "<p>text&nbsp;&nbsp;</p><p>more</p>", u"text\r\n\r\nmore"},
    HtmlTextCase{"nbsp_paragraph_is_an_empty_line", "<p>text</p><p>&nbsp;</p><p>more</p>", u"text\r\n\r\n\r\n\r\nmore"},
    HtmlTextCase{"nbsp_indents_a_line", "<div>&nbsp;&nbsp;indented</div>", u"  indented"},
    HtmlTextCase{"utf8_text", "<p>Gr\xc3\xbc\xc3\x9f""e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80</p>", u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600"},
    HtmlTextCase{"meta_charset_does_not_change_utf8",
                 "<html><head><meta charset=\"iso-8859-1\"></head><body>caf\xc3\xa9</body></html>", u"caf\u00e9"},
    HtmlTextCase{"meta_http_equiv_does_not_change_utf8",
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"><p>caf\xc3\xa9</p>",
                 u"caf\u00e9"},
    HtmlTextCase{"invalid_bytes_become_replacement", "a\xff" "b\xc3(c", u"a\uFFFDb\uFFFD(c"},
    HtmlTextCase{"overlong_and_surrogate_utf8_rejected", "a\xc0\xafz\xed\xa0\x80z", u"a\uFFFD\uFFFDz\uFFFD\uFFFD\uFFFDz"},
    HtmlTextCase{"nul_becomes_replacement", std::string("a\0b", 3), u"a\uFFFDb"},
    HtmlTextCase{"truncated_sequence_at_end", "end\xe2\x82", u"end\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Inside pre, blanks and breaks are kept, and CR or CRLF both become CRLF. One break right after
// the opening tag is dropped, and a break before the closing tag is not doubled. Collapsing
// resumes after pre, so "  b   c  " gives "b c".
INSTANTIATE_TEST_SUITE_P(Preformatted, HtmlToText, ::testing::Values(
    HtmlTextCase{"pre_keeps_blanks_and_breaks", "<pre>a  b\n  c\td  \n\ne</pre>", u"a  b\r\n  c\td  \r\n\r\ne"},
    HtmlTextCase{"pre_first_line_break_dropped", "<pre>\nfirst\nsecond</pre>", u"first\r\nsecond"},
    HtmlTextCase{"pre_crlf_and_cr", "<pre>a\r\nb\rc</pre>", u"a\r\nb\r\nc"},
    HtmlTextCase{"pre_apart_from_text", "before<pre>code</pre>after", u"before\r\n\r\ncode\r\n\r\nafter"},
    HtmlTextCase{"pre_with_inline_markup", "<pre><b>bold</b>  <i>it</i>\nx</pre>", u"bold  it\r\nx"},
    HtmlTextCase{"pre_trailing_line_break_not_doubled", "<pre>code\n</pre>after", u"code\r\n\r\nafter"},
    HtmlTextCase{"collapsing_again_after_pre", "<pre>  a  </pre>  b   c  ", u"  a  \r\n\r\nb c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlToTextWide, ConvertsWideTextLikeUtf8)
{
    // The UTF-16 overload must give exactly what the UTF-8 path gives for the same page, including
    // a character outside the BMP.
    EXPECT_EQ(ConvertHtmlToText(std::u16string_view(u"<p>caf\u00e9 \U0001F600</p><p>x</p>")),
              u"caf\u00e9 \U0001F600\r\n\r\nx");
}

TEST(HtmlToTextWide, ALoneSurrogateBecomesReplacement)
{
    // 0xD800 has no low surrogate after it and 0xDC00 has no high one before it, so each becomes
    // its own U+FFFD while the letters around them survive.
    const std::u16string strHtml = std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00);
    EXPECT_EQ(ConvertHtmlToText(std::u16string_view(strHtml)), u"a\uFFFDb\uFFFD");
}

// Inputs that once broke parsers: they must give their text, not a crash or a hang.
template <class CChar>
std::basic_string<CChar> Repeated(const CChar* pszPiece, int nTimes)
{
    std::basic_string<CChar> str;
    for (int i = 0; i < nTimes; ++i)
        str += pszPiece;
    return str;
}

struct DeepCase {
    const char* name;
    std::string html;
    std::u16string text;
};

void PrintTo(const DeepCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class HtmlToTextDeep : public ::testing::TestWithParam<DeepCase> {};

// However deep the elements nest, every word of the page reaches the text.
TEST_P(HtmlToTextDeep, KeepsAllTheText)
{
    EXPECT_EQ(ConvertHtmlToText(std::string_view(GetParam().html)), GetParam().text);
}

// 260 unclosed divs each open a block holding one w, so every w but the last ends its line: 259
// copies of "w\r\n", then "wend", because end shares the last block. Unclosed font tags add
// nothing, and stray end tags that match no open element are ignored, so x and y touch.
INSTANTIATE_TEST_SUITE_P(Rows, HtmlToTextDeep, ::testing::Values(
    DeepCase{"divs_260_each_with_a_word", Repeated("<div>w", 260) + "end",
             Repeated(u"w\r\n", 259) + u"wend"},
    DeepCase{"unclosed_fonts_300", "start" + Repeated("<font size=2>", 300) + "middle" + Repeated("<font>", 300) + "end",
             u"startmiddleend"},
    DeepCase{"divs_100000", Repeated("<div>", 100000) + "deep" + Repeated("</div>", 100000) + "after",
             u"deep\r\nafter"},
    DeepCase{"deep_then_stray_end_tags", Repeated("<b>", 20000) + "x" + Repeated("</i>", 20000) + "y",
             u"xy"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlToTextRobust, ManyUnclosedListsDoNotOverflow)
{
    std::string strHtml = "start";
    // 50000 unclosed lists, each inside the previous item; only the first five characters are
    // checked, since the point is that the call returns.
    for (int i = 0; i < 50000; ++i)
        strHtml += "<ul><li>x";
    const std::u16string strText = ConvertHtmlToText(std::string_view(strHtml));
    EXPECT_EQ(strText.substr(0, 5), u"start");
}

TEST(HtmlToTextRobust, ATagWithTooManyAttributesLosesTheRestOfThemOnly)
{
    std::string strHtml = "<p>before</p><p";
    // Each value holds a > inside its quotes, so the tag must end only at the real > after 3 *
    // kMaxHtmlAttributesPerTag attributes. The attributes past the limit are lost, but the
    // paragraph and the list after it still convert.
    for (int i = 0; i < 3 * kMaxHtmlAttributesPerTag; ++i)
        strHtml += " a" + std::to_string(i) + "=\"v>" + std::to_string(i) + "\"";
    strHtml += ">after</p><ul><li>item</ul>";
    EXPECT_EQ(ConvertHtmlToText(std::string_view(strHtml)), u"before\r\n\r\nafter\r\n\r\n\u2022 item");
}

TEST(HtmlToTextRobust, AttributesInsideScriptAreLeftAlone)
{
    // Script text is not tags: what looks like attributes in it is not cut.
    std::string strHtml = "<script>if (a<b";
    // Twice the attribute limit of words after a < inside script; they must be skipped as script
    // text, so only the word after the script shows.
    for (int i = 0; i < 2 * kMaxHtmlAttributesPerTag; ++i)
        strHtml += " x" + std::to_string(i);
    strHtml += "</script>shown";
    EXPECT_EQ(ConvertHtmlToText(std::string_view(strHtml)), u"shown");
}

TEST(HtmlToTextRobust, LongTextKeepsEveryCharacter)
{
    std::string strHtml = "<p>";
    // 200000 words, each with a space after it. The last space is trimmed, so the text holds
    // 200000 * 5 - 1 = 999999 characters and ends in "word word".
    for (int i = 0; i < 200000; ++i)
        strHtml += "word ";
    strHtml += "</p>";
    const std::u16string strText = ConvertHtmlToText(std::string_view(strHtml));
    EXPECT_EQ(strText.size(), 200000u * 5 - 1);
    EXPECT_EQ(strText.substr(strText.size() - 9), u"word word");
}

TEST(HtmlToTextRobust, GarbageGivesSomeTextAndNoCrash)
{
    std::string strHtml;
    // A fixed seed and the multiply-add step give the same pseudo-random input on every run; the
    // uint32_t arithmetic wraps, which is defined for unsigned types.
    uint32_t nSeed = 12345;
    for (int i = 0; i < 200000; ++i) {
        nSeed = nSeed * 1103515245 + 12345;
        // Bits 16 to 19 pick one of the 16 characters of the literal, including the NUL at index
        // 12 and bytes at or above 0x80. About one step in eight also adds a letter chosen by bits
        // 20 to 23.
        strHtml += "<>/=\"'&;!- \n\x00\x80\xc3\xff"[nSeed >> 16 & 15];
        if ((nSeed >> 8 & 7) == 0)
            strHtml += "abcdefghijklmnop"[nSeed >> 20 & 15];
    }
    // Only what it gives matters little; it must give it.
    const std::u16string strText = ConvertHtmlToText(std::string_view(strHtml));
    // The input holds NUL bytes, so a NUL in the output would mean one passed through unreplaced.
    EXPECT_EQ(strText.find(u'\0'), std::u16string::npos);
}

}  // namespace
