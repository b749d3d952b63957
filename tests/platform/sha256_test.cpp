/*
 * Checks Sha256Hex against fixed hexadecimal digests, one parameterised row per input. The inputs
 * are the standard short vectors, a million-byte input, and lengths chosen around the padding
 * boundary. A 55-byte message plus the 0x80 byte and the 8-byte length fills exactly 64 bytes, so
 * it hashes as one block. 56 bytes needs 65 and spills into a second block, and 64 bytes is a full
 * block followed by a block of padding alone.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row: the input bytes and the expected lowercase hex digest.
struct CShaCase {
    const char* name;
    std::string in;
    const char* digest;
};

// Bytes 0 to 255, nTimes over: twelve blocks in which no two words are alike.
std::string EveryByteValue(int nTimes)
{
    std::string bytes;
    // With nTimes of 3 this gives 768 bytes, enough to span many blocks without repeating any byte
    // within a block.
    for (int n = 0; n < nTimes; ++n) {
        for (int nByte = 0; nByte < 256; ++nByte)
            bytes += static_cast<char>(nByte);
    }
    return bytes;
}

class Sha256Digest : public ::testing::TestWithParam<CShaCase> {};

// The comparison is a plain string match, so the case of the hex digits matters.
TEST_P(Sha256Digest, MatchesPublishedVectors)
{
    EXPECT_EQ(Sha256Hex(GetParam().in), GetParam().digest);
}

// The published test vectors, and lengths around the one- and two-block padding edges.
INSTANTIATE_TEST_SUITE_P(
    Rows, Sha256Digest,
    ::testing::Values(
        CShaCase{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        CShaCase{"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        CShaCase{"two_blocks_56_bytes", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        CShaCase{"million_a", std::string(1000000, 'a'),
                 "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        CShaCase{"one_block_55_bytes", std::string(55, 'a'),
                 "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        CShaCase{"exact_block_64_bytes", std::string(64, 'a'),
                 "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        CShaCase{"every_byte_value_thrice", EveryByteValue(3),
                 "f3a25aa93aa2fbba28d79260535bbd6a5eb0fc1c24a8b0f04e12b484c1dfe363"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
