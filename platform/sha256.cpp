/*
 * Computes the SHA-256 digest of a byte string and returns it as 64 lowercase hex characters.
 * Whole 64-byte blocks are compressed straight from the caller's bytes, and the padded tail is
 * built in a local buffer and compressed after them. Compression goes through a function pointer
 * chosen once per process: the SHA-instruction path on x86-64 processors that report it, the
 * portable rounds otherwise. Both paths read and leave the eight state words in the same order, so
 * the result does not depend on which one runs.
 */
#include "platform/sha256.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t RotateRight(uint32_t nValue, int nBits)
{
    // nBits must be 1 to 31, because a shift by 32 is undefined; every call here passes 2 to 25.
    return (nValue >> nBits) | (nValue << (32 - nBits));
}

using CState = std::array<uint32_t, 8>;

void CompressBlock(CState& state, const unsigned char* pBlock)
{
    std::array<uint32_t, 64> words{};
    for (int i = 0; i < 16; ++i) {
        // Each four input bytes form one word with the first byte most significant, whatever the
        // processor's byte order.
        words[i] = (uint32_t{pBlock[4 * i]} << 24) | (uint32_t{pBlock[4 * i + 1]} << 16)
            | (uint32_t{pBlock[4 * i + 2]} << 8) | uint32_t{pBlock[4 * i + 3]};
    }
    // Extends the 16 words read from the block into the 64 that the rounds consume, one per round.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = RotateRight(words[i - 15], 7) ^ RotateRight(words[i - 15], 18) ^ (words[i - 15] >> 3);
        const uint32_t s1 = RotateRight(words[i - 2], 17) ^ RotateRight(words[i - 2], 19) ^ (words[i - 2] >> 10);
        words[i] = words[i - 16] + s0 + words[i - 7] + s1;
    }
    // Rounds run on a copy, and that copy is then added word by word into the state.
    CState work = state;
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = RotateRight(work[4], 6) ^ RotateRight(work[4], 11) ^ RotateRight(work[4], 25);
        const uint32_t choose = (work[4] & work[5]) ^ (~work[4] & work[6]);
        const uint32_t t1 = work[7] + s1 + choose + kRoundConstants[i] + words[i];
        const uint32_t s0 = RotateRight(work[0], 2) ^ RotateRight(work[0], 13) ^ RotateRight(work[0], 22);
        const uint32_t majority = (work[0] & work[1]) ^ (work[0] & work[2]) ^ (work[1] & work[2]);
        const uint32_t t2 = s0 + majority;
        work[7] = work[6];
        work[6] = work[5];
        work[5] = work[4];
        work[4] = work[3] + t1;
        work[3] = work[2];
        work[2] = work[1];
        work[1] = work[0];
        work[0] = t1 + t2;
    }
    for (int i = 0; i < 8; ++i)
        state[i] += work[i];
}

void CompressBlocksPortable(CState& state, const unsigned char* pBlocks, std::size_t nBlocks)
{
    for (std::size_t n = 0; n < nBlocks; ++n)
        CompressBlock(state, pBlocks + 64 * n);
}

#if defined(__x86_64__)

// The processor's SHA extensions do a block in a fraction of the time of the portable
// rounds; a message's digest is taken on every conversion, so it is worth the second path.
// The state is kept as the instructions want it: ABEF in one register, CDGH in the other.
__attribute__((target("sha,sse4.1"))) void CompressBlocksShaExtensions(CState& state, const unsigned char* pBlocks,
                                                                         std::size_t nBlocks)
{
    // Shuffle mask that puts the bytes of each loaded word into the big-endian order that the
    // portable path builds by hand.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (std::size_t n = 0; n < nBlocks; ++n) {
        const unsigned char* pBlock = pBlocks + 64 * n;
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // four words of the schedule per group of four rounds, the last four groups' kept
        __m128i words[4] = {};
        // 16 groups of four rounds make the 64 rounds of a block; each rnds2 call does two of
        // them.
        for (int nGroup = 0; nGroup < 16; ++nGroup) {
            __m128i& current = words[nGroup % 4];
            if (nGroup < 4) {
                current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pBlock + 16 * nGroup)),
                                           byteSwap);
            } else {
                // Before it is overwritten, current holds the words from four groups back; the
                // other three slots hold the words from one, two and three groups back.
                const __m128i& last = words[(nGroup + 3) % 4];
                const __m128i& beforeLast = words[(nGroup + 2) % 4];
                const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(current, words[(nGroup + 1) % 4]),
                                                  _mm_alignr_epi8(last, beforeLast, 4));
                current = _mm_sha256msg2_epu32(sum, last);
            }
            __m128i roundInput = _mm_add_epi32(
                current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * nGroup])));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, roundInput);
            // The second rnds2 call uses the group's other two words, moved into the low half
            // where the instruction reads them.
            roundInput = _mm_shuffle_epi32(roundInput, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, roundInput);
        }
        // Adds the block's starting state back in, as the portable path does after its rounds.
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

bool HasShaExtensions()
{
    unsigned int nEax = 0, nEbx = 0, nEcx = 0, nEdx = 0;
    // __get_cpuid returns 0 when the leaf is not supported, which is taken as no extensions.
    if (__get_cpuid(1, &nEax, &nEbx, &nEcx, &nEdx) == 0)
        return false;
    // SSSE3 is needed for the byte shuffle and SSE4.1 for the blend, both used alongside the SHA
    // instructions.
    const bool bSse41 = (nEcx & bit_SSE4_1) != 0 && (nEcx & bit_SSSE3) != 0;
    if (__get_cpuid_count(7, 0, &nEax, &nEbx, &nEcx, &nEdx) == 0)
        return false;
    return bSse41 && (nEbx & bit_SHA) != 0;
}

#endif

using CompressBlocksFunction = void (*)(CState&, const unsigned char*, std::size_t);

CompressBlocksFunction ChooseCompressBlocks()
{
#if defined(__x86_64__)
    if (HasShaExtensions())
        return CompressBlocksShaExtensions;
#endif
    return CompressBlocksPortable;
}

} // namespace

std::string Sha256Hex(std::string_view bytes)
{
    CState state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* pData = reinterpret_cast<const unsigned char*>(bytes.data());
    // Initialised once, on the first call from any thread, so the processor check runs once per
    // process.
    static const CompressBlocksFunction compressBlocks = ChooseCompressBlocks();
    const std::size_t nFull = bytes.size() / 64;
    // nFull may be 0, for example with empty or short input; neither path then does anything.
    compressBlocks(state, pData, nFull);

    // the rest, the 0x80 marker, zeros and the length in bits fill one or two last blocks
    std::array<unsigned char, 128> tail{};
    const std::size_t nRest = bytes.size() - 64 * nFull;
    if (nRest > 0)
        std::memcpy(tail.data(), pData + 64 * nFull, nRest);
    tail[nRest] = 0x80;
    // The 0x80 marker and the 8 length bytes must fit after the rest. A 55-byte rest puts the
    // marker at 55 and the length at 56..63, giving one block; a 56-byte rest leaves no room for
    // the length, so two blocks are used. Empty input gives one block: the marker at 0, then
    // zeros.
    const std::size_t nTailBytes = nRest < 56 ? 64 : 128;
    // Length in bits, written most significant byte first into the last 8 bytes. For 100 bytes
    // this is 800, with nFull 1 and a rest of 36.
    const uint64_t nBits = static_cast<uint64_t>(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail[nTailBytes - 1 - i] = static_cast<unsigned char>(nBits >> (8 * i));
    compressBlocks(state, tail.data(), nTailBytes / 64);

    constexpr char kDigits[] = "0123456789abcdef";
    std::string strHex;
    strHex.reserve(64);
    // Eight words, each written as 8 hex digits with the most significant digit first, make the 64
    // characters reserved.
    for (const uint32_t nWord : state) {
        for (int nShift = 28; nShift >= 0; nShift -= 4)
            strHex += kDigits[(nWord >> nShift) & 0xF];
    }
    return strHex;
}
