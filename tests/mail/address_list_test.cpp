/*
 * Table test of SplitAddressList, which cuts a raw address field into one entry per address. The
 * rows show that commas inside quotes, escaped quotes, nested comments, source routes and groups
 * do not split. They also show that a folded line end goes away, blanks around entries are trimmed
 * and empty entries are dropped.
 */
#include "mail/address_list.h"

#include <gtest/gtest.h>

namespace {

// One row: the raw field and the entries expected, in order.
struct AddressListCase {
    const char* name;
    std::string list;
    std::vector<std::string> entries;
};

void PrintTo(const AddressListCase& c, std::ostream* os) { *os << c.name; }

class AddressListSplit : public ::testing::TestWithParam<AddressListCase> {};

TEST_P(AddressListSplit, GivesOneEntryPerAddress)
{
    // The whole vector is compared, so both the count and the order of the entries must match.
    EXPECT_EQ(SplitAddressList(GetParam().list), GetParam().entries);
}

// An unclosed quote runs to the end of the field, so the comma after it never splits. An empty
// field gives no entries.
INSTANTIATE_TEST_SUITE_P(
    Rows, AddressListSplit,
    ::testing::Values(
        AddressListCase{"one", "a@b", {"a@b"}},
        AddressListCase{"two_folded", "a@b,\r\n\tC <c@d>", {"a@b", "C <c@d>"}},
        AddressListCase{"comma_in_quotes", "\"S\xC3\xB6rensen, Jr.\" <a@b>, c@d",
                        {"\"S\xC3\xB6rensen, Jr.\" <a@b>", "c@d"}},
        AddressListCase{"escaped_quote_in_quotes", "\"a \\\", b\" <a@b>,c@d", {"\"a \\\", b\" <a@b>", "c@d"}},
        AddressListCase{"comma_in_comment", "a@b (Smith, (J)), c@d", {"a@b (Smith, (J))", "c@d"}},
        AddressListCase{"comma_in_source_route", "<@x,@y:a@b>, c@d", {"<@x,@y:a@b>", "c@d"}},
        AddressListCase{"group_stays_whole", "Team: a@b, c@d;, e@f", {"Team: a@b, c@d;", "e@f"}},
        AddressListCase{"empty_entries_dropped", " , a@b,, ", {"a@b"}},
        AddressListCase{"unclosed_quote_keeps_the_rest", "\"a, b", {"\"a, b"}},
        AddressListCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
