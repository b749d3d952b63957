/*
 * Checks the character-class predicates and the ASCII-only case helpers against fixed sets of
 * bytes. 8-bit bytes such as 0x80 and 0xff count as token characters, but they are never spaces,
 * specials or letters.
 */
#include <gtest/gtest.h>

#include "mime/mime_char.h"

TEST(MimeCharClasses, FollowTheParserTable)
{
    for (char c : std::string_view(" \t\n\v\f\r", 6)) EXPECT_TRUE(IsMimeSpace(c)) << int(c);
    EXPECT_FALSE(IsMimeSpace('\0'));
    EXPECT_FALSE(IsMimeSpace('\x85'));

    for (char c : std::string_view("\"(),.:;<=>[\\]@")) EXPECT_TRUE(IsMimeSpecial(c)) << c;
    // DEL (0x7f) is in this set, so tokens accept it even though control bytes below the space,
    // such as 0x1f, are rejected.
    for (char c : std::string_view("/?-_*'%!#$&+^`{|}~\x7f")) {
        EXPECT_TRUE(IsMimeToken(c)) << c;
        EXPECT_FALSE(IsMimeSpecial(c)) << c;
    }
    EXPECT_FALSE(IsMimeToken(' '));
    EXPECT_FALSE(IsMimeToken('='));
    EXPECT_FALSE(IsMimeToken('.'));
    EXPECT_FALSE(IsMimeToken('\x1f'));
    EXPECT_TRUE(IsMimeToken('\x80'));
    EXPECT_TRUE(IsMimeToken('\xff'));
    EXPECT_FALSE(IsMimeSpecial('\xff'));

    EXPECT_TRUE(IsMimeHexDigit('0'));
    EXPECT_TRUE(IsMimeHexDigit('F'));
    // Only digits and upper-case 'A' to 'F' pass, so a lower-case hex letter is not a hex digit
    // here.
    EXPECT_FALSE(IsMimeHexDigit('f'));
    EXPECT_FALSE(IsMimeHexDigit('G'));
    EXPECT_TRUE(IsMimeAlnum('z'));
    EXPECT_FALSE(IsMimeAlnum('_'));
    EXPECT_FALSE(IsMimeAlnum('\xe9'));
}

TEST(MimeCharHelpers, IgnoreAsciiCaseOnly)
{
    EXPECT_TRUE(EqualsNoCase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(EqualsNoCase("Content-Type", "Content-Type "));
    EXPECT_FALSE(EqualsNoCase("\xc9", "\xe9"));   // no locale folding of 8-bit bytes
    EXPECT_TRUE(StartsWithNoCase("Multipart/mixed", "multipart"));
    EXPECT_FALSE(StartsWithNoCase("multi", "multipart"));
    EXPECT_EQ(TrimMimeSpace("\r\n\t base64 \r\n"), "base64");
    // A value made only of blanks and line ends trims to an empty string.
    EXPECT_EQ(TrimMimeSpace(" \r\n "), "");
}
