#include "mime_code.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include <immintrin.h>

#include "mime_char.h"

void CMimeCodeBase::SetInput(const char* pInput, int64_t nLength, bool bEncode)
{
    m_pInput = pInput;
    m_nInputLength = (pInput && nLength > 0) ? nLength : 0;
    m_bEncode = bEncode;
}

int64_t CMimeCodeBase::GetOutputLength() const
{
    return m_bEncode ? GetEncodedLength() : GetDecodedLength();
}

int64_t CMimeCodeBase::GetOutput(char* pOutput, int64_t nCapacity)
{
    if (!pOutput || nCapacity <= 0) return 0;
    return m_bEncode ? Encode(pOutput, nCapacity) : Decode(pOutput, nCapacity);
}

int64_t CMimeCodeBase::GetEncodedLength() const
{
    return m_nInputLength;
}

int64_t CMimeCodeBase::GetDecodedLength() const
{
    return m_nInputLength;
}

int64_t CMimeCodeBase::Encode(char* pOutput, int64_t nCapacity)
{
    const int64_t nCopy = std::min(nCapacity, m_nInputLength);
    if (nCopy > 0) std::memcpy(pOutput, m_pInput, static_cast<size_t>(nCopy));
    return std::max<int64_t>(nCopy, 0);
}

int64_t CMimeCodeBase::Decode(char* pOutput, int64_t nCapacity)
{
    return CMimeCodeBase::Encode(pOutput, nCapacity);
}

// ---------------------------------------------------------------- quoted-printable

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The first digit of an escape must be 0-9 or A-F; the second is taken as it comes
// (code minus '0' up to '9', else minus 0x37, low four bits), so "=3d" still gives '='.
inline unsigned QpDigitValue(unsigned char c)
{
    return (c <= '9' ? c - 0x30u : c - 0x37u) & 0x0Fu;
}

} // namespace

int64_t CMimeCodeQP::DecodeBytes(const char* pInput, int64_t nLength, char* pOutput, int64_t nCapacity,
                                 bool bUnderscoreIsSpace)
{
    if (!pInput || !pOutput || nLength <= 0 || nCapacity <= 0) return 0;
    const char* in = pInput;
    const char* const inEnd = pInput + nLength;
    char* out = pOutput;
    char* const outEnd = pOutput + nCapacity;

    while (in < inEnd && out < outEnd) {
        // Copy the run up to the next '=' in one go.
        const size_t nAvail = static_cast<size_t>(std::min<int64_t>(inEnd - in, outEnd - out));
        const char* pEq = static_cast<const char*>(std::memchr(in, '=', nAvail));
        const size_t nRun = pEq ? static_cast<size_t>(pEq - in) : nAvail;
        if (nRun) {
            std::memcpy(out, in, nRun);
            if (bUnderscoreIsSpace) std::replace(out, out + nRun, '_', ' ');
            in += nRun;
            out += nRun;
        }
        if (!pEq) continue;   // either side is exhausted now, or the loop copies on
        if (out >= outEnd) break;

        // in points at '='
        if (inEnd - in < 3) break;   // fewer than two bytes follow: drop the rest
        const char c1 = in[1];
        if (IsMimeHexDigit(c1)) {
            const unsigned hi = QpDigitValue(static_cast<unsigned char>(c1));
            const unsigned lo = QpDigitValue(static_cast<unsigned char>(in[2]));
            *out++ = static_cast<char>((hi << 4) | lo);
            in += 3;
        } else if (c1 == '\r' && in[2] == '\n') {
            in += 3;   // soft line break
        } else {
            *out++ = c1;   // the '=' is dropped; the byte after c1 is read normally
            in += 2;
        }
    }
    return out - pOutput;
}

int64_t CMimeCodeQP::Decode(char* pOutput, int64_t nCapacity)
{
    return DecodeBytes(m_pInput, m_nInputLength, pOutput, nCapacity, false);
}

int64_t CMimeCodeQP::GetEncodedLength() const
{
    int64_t nLength = m_nInputLength;
    for (int64_t i = 0; i < m_nInputLength; ++i)
        if (!IsMimeAlnum(m_pInput[i])) nLength += 2;
    return nLength + nLength / 74 * 6;
}

int64_t CMimeCodeQP::Encode(char* pOutput, int64_t nCapacity)
{
    constexpr size_t kMaxLine = 75;
    std::string out;
    out.reserve(static_cast<size_t>(std::min(GetEncodedLength(), nCapacity)));
    size_t nLineStart = 0;
    size_t nBreakAt = std::string::npos;   // just after the last SP/HT written on this line

    const char* in = m_pInput;
    const int64_t n = m_nInputLength;
    for (int64_t i = 0; i < n && static_cast<int64_t>(out.size()) < nCapacity; ++i) {
        const char c = in[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (!m_bQuoteLineBreaks && (c == '\r' || c == '\n')) {
            out += c;
            nLineStart = out.size();
            nBreakAt = std::string::npos;
            continue;
        }
        bool bEscape;
        if (c == ' ' || c == '\t') {
            bEscape = (i + 1 == n) || (!m_bQuoteLineBreaks && in[i + 1] == '\r');
        } else if (c == '.' && !m_bQuoteLineBreaks) {
            // a lone "." line would end an SMTP transfer
            const bool bLineStart = i == 0 || (i >= 2 && in[i - 2] == '\r' && in[i - 1] == '\n');
            const bool bLineEnd = i + 2 < n && in[i + 1] == '\r' && in[i + 2] == '\n';
            bEscape = bLineStart && bLineEnd;
        } else {
            bEscape = !(u >= '!' && u <= '~') || c == '=';
        }
        char piece[3];
        size_t nPiece = 1;
        if (bEscape) {
            piece[0] = '=';
            piece[1] = kHexDigits[u >> 4];
            piece[2] = kHexDigits[u & 0x0F];
            nPiece = 3;
        } else {
            piece[0] = c;
        }
        // the text moved behind a break may itself still be too long: break again where we are
        while (out.size() - nLineStart + nPiece > kMaxLine) {
            const size_t nAt = nBreakAt != std::string::npos ? nBreakAt : out.size();
            out.insert(nAt, "=\r\n");
            nLineStart = nAt + 3;
            nBreakAt = std::string::npos;
        }
        out.append(piece, nPiece);
        if (!bEscape && (c == ' ' || c == '\t')) nBreakAt = out.size();
    }
    const int64_t nCopy = std::min<int64_t>(nCapacity, static_cast<int64_t>(out.size()));
    std::memcpy(pOutput, out.data(), static_cast<size_t>(nCopy));
    return nCopy;
}

// ---------------------------------------------------------------- base64

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The two characters of every 12 bits, so a group of three bytes takes two look-ups.
constexpr std::array<std::array<char, 2>, 4096> kBase64Pairs = [] {
    std::array<std::array<char, 2>, 4096> pairs {};
    for (size_t n = 0; n < pairs.size(); ++n) pairs[n] = {kBase64Alphabet[n >> 6], kBase64Alphabet[n & 63]};
    return pairs;
}();

// Twelve bytes at pBytes (sixteen are read) as sixteen base64 characters, with the
// processor's byte shuffle: attachments of many megabytes are encoded for the export.
__attribute__((target("ssse3"))) void EncodeTwelveBytesSsse3(const unsigned char* pBytes, char* pOut)
{
    __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pBytes));
    // each group of three bytes b0 b1 b2 into one 32-bit lane as b1 b0 b2 b1
    in = _mm_shuffle_epi8(in, _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
    // the four 6-bit values of each lane, each into a byte of its own
    const __m128i high = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
    const __m128i low = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
    const __m128i values = _mm_or_si128(high, low);
    // the value's range picks what is added: 0..25 'A', 26..51 'a' - 26, 52..61 '0' - 52, 62 '+' - 62, 63 '/' - 63
    __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
    range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    const __m128i chars = _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), chars);
}

// A whole line: 57 bytes as 76 characters (without its CR LF).
void EncodeLineScalar(const unsigned char* pBytes, char* pOut)
{
    for (int j = 0; j < 57; j += 3) {
        const unsigned v = (unsigned{pBytes[j]} << 16) | (unsigned{pBytes[j + 1]} << 8) | pBytes[j + 2];
        std::memcpy(pOut, kBase64Pairs[v >> 12].data(), 2);
        std::memcpy(pOut + 2, kBase64Pairs[v & 0xFFF].data(), 2);
        pOut += 4;
    }
}

// Reads 61 bytes: the fifth block (bytes 45..56) overlaps the fourth, whose last group
// it encodes again alike, and its load passes the line's end by four bytes.
__attribute__((target("ssse3"))) void EncodeLineSsse3(const unsigned char* pBytes, char* pOut)
{
    for (int j = 0; j < 48; j += 12)
        EncodeTwelveBytesSsse3(pBytes + j, pOut + j / 3 * 4);
    EncodeTwelveBytesSsse3(pBytes + 45, pOut + 60);
}

// A whole line from pBytes, of which kLineReadBytes can be read.
using LineEncoder = void (*)(const unsigned char*, char*);
constexpr int64_t kLineReadBytes = 61;
const LineEncoder kEncodeLine = [] {
    __builtin_cpu_init();  // may run before the library's own set-up
    return __builtin_cpu_supports("ssse3") ? EncodeLineSsse3 : EncodeLineScalar;
}();

constexpr std::uint8_t kSkip = 0x80;   // passed over
constexpr std::uint8_t kStop = 0x40;   // ends decoding

constexpr std::array<std::uint8_t, 256> BuildBase64Table(bool bSkipStrayBytes)
{
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = bSkipStrayBytes ? kSkip : kStop;
    table['\r'] = kSkip;
    table['\n'] = kSkip;
    table['='] = kStop;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr std::array<std::uint8_t, 256> kBase64Lenient = BuildBase64Table(true);
constexpr std::array<std::uint8_t, 256> kBase64Strict = BuildBase64Table(false);

// For the bulk loop: each character's six bits already shifted to their place in a
// group of four, and a marker bit for anything outside the alphabet.
constexpr std::uint32_t kNotAlphabet = 0x01000000;
struct CBase64GroupTables {
    std::array<std::uint32_t, 256> at[4];
};

constexpr CBase64GroupTables BuildGroupTables()
{
    CBase64GroupTables tables{};
    for (int k = 0; k < 4; ++k) {
        for (auto& v : tables.at[k]) v = kNotAlphabet;
        for (int i = 0; i < 64; ++i)
            tables.at[k][static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint32_t>(i) << (18 - 6 * k);
    }
    return tables;
}

constexpr CBase64GroupTables kBase64Groups = BuildGroupTables();

inline std::uint32_t DecodeGroup(const unsigned char* in)
{
    return kBase64Groups.at[0][in[0]] | kBase64Groups.at[1][in[1]] | kBase64Groups.at[2][in[2]] |
           kBase64Groups.at[3][in[3]];
}

} // namespace

int64_t CMimeCodeBase64::DecodeBytes(const char* pInput, int64_t nLength, char* pOutput, int64_t nCapacity,
                                     bool bSkipStrayBytes)
{
    if (!pInput || !pOutput || nLength <= 0 || nCapacity <= 0) return 0;
    const std::uint8_t* table = bSkipStrayBytes ? kBase64Lenient.data() : kBase64Strict.data();
    const unsigned char* in = reinterpret_cast<const unsigned char*>(pInput);
    const unsigned char* const inEnd = in + nLength;
    unsigned char* out = reinterpret_cast<unsigned char*>(pOutput);
    unsigned char* const outEnd = out + nCapacity;
    unsigned nCount = 0;   // accepted characters, modulo 4
    unsigned nAccum = 0;

    while (in < inEnd && out < outEnd) {
        if (nCount == 0) {
            // Whole groups of alphabet bytes, the bulk of any real input: two groups
            // at a time (the 8-byte store needs that much room), then one.
            while (inEnd - in >= 8 && outEnd - out >= 8) {
                const std::uint32_t x = DecodeGroup(in);
                const std::uint32_t y = DecodeGroup(in + 4);
                if ((x | y) & kNotAlphabet) break;
                std::uint64_t v = (static_cast<std::uint64_t>(x) << 40) | (static_cast<std::uint64_t>(y) << 16);
                if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
                std::memcpy(out, &v, sizeof v);   // its last two bytes are overwritten next
                in += 8;
                out += 6;
            }
            while (inEnd - in >= 4 && outEnd - out >= 3) {
                const std::uint32_t x = DecodeGroup(in);
                if (x & kNotAlphabet) break;
                out[0] = static_cast<unsigned char>(x >> 16);
                out[1] = static_cast<unsigned char>(x >> 8);
                out[2] = static_cast<unsigned char>(x);
                in += 4;
                out += 3;
            }
            if (in >= inEnd) break;
        }
        const unsigned v = table[*in++];
        if (v == kSkip) continue;
        if (v == kStop) break;
        switch (nCount) {
        case 0:
            nAccum = (v << 2) & 0xFF;
            break;
        case 1:
            *out++ = static_cast<unsigned char>(nAccum | (v >> 4));
            nAccum = (v << 4) & 0xFF;
            break;
        case 2:
            *out++ = static_cast<unsigned char>(nAccum | (v >> 2));
            nAccum = (v << 6) & 0xFF;
            break;
        default:
            *out++ = static_cast<unsigned char>(nAccum | v);
            break;
        }
        nCount = (nCount + 1) & 3;
    }
    return out - reinterpret_cast<unsigned char*>(pOutput);
}

int64_t CMimeCodeBase64::GetDecodedLength() const
{
    return DecodedBound(m_nInputLength);
}

int64_t CMimeCodeBase64::Decode(char* pOutput, int64_t nCapacity)
{
    return DecodeBytes(m_pInput, m_nInputLength, pOutput, nCapacity, m_bSkipStrayBytes);
}

int64_t CMimeCodeBase64::GetEncodedLength() const
{
    const int64_t nChars = (m_nInputLength + 2) / 3 * 4;
    return m_bLineBreaks ? nChars + nChars / 76 * 2 + 2 : nChars;
}

int64_t CMimeCodeBase64::Encode(char* pOutput, int64_t nCapacity)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(m_pInput);
    const int64_t n = m_nInputLength;
    char* out = pOutput;
    char* const outEnd = pOutput + nCapacity;
    int nLine = 0;
    auto put = [&](char c) {
        if (out < outEnd) *out++ = c;
    };
    int64_t i = 0;
    // Whole lines while they fit: no per-character bounds or padding checks, as
    // attachments of many megabytes go through here. The loop below gives the same
    // characters for what is left.
    if (m_bLineBreaks) {
        constexpr int64_t kLineInput = 57;
        constexpr int64_t kLineOutput = 78;  // 76 characters and CR LF
        for (; n - i >= kLineInput && outEnd - out >= kLineOutput; i += kLineInput) {
            if (n - i >= kLineReadBytes)
                kEncodeLine(in + i, out);
            else
                EncodeLineScalar(in + i, out);
            out[76] = '\r';
            out[77] = '\n';
            out += kLineOutput;
        }
    }
    for (; i < n && out < outEnd; i += 3) {
        const unsigned b0 = in[i];
        const unsigned b1 = i + 1 < n ? in[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? in[i + 2] : 0;
        const unsigned v = (b0 << 16) | (b1 << 8) | b2;
        put(kBase64Alphabet[(v >> 18) & 63]);
        put(kBase64Alphabet[(v >> 12) & 63]);
        put(i + 1 < n ? kBase64Alphabet[(v >> 6) & 63] : '=');
        put(i + 2 < n ? kBase64Alphabet[v & 63] : '=');
        nLine += 4;
        if (m_bLineBreaks && nLine >= 76) {
            put('\r');
            put('\n');
            nLine = 0;
        }
    }
    if (m_bLineBreaks && nLine > 0) {
        put('\r');
        put('\n');
    }
    return out - pOutput;
}
