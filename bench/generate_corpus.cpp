// orvane-bench-gen: writes a deterministic corpus of realistic .eml messages for the
// benchmarks. The same seed and count always give the same bytes, on any machine: the
// random source and every distribution are our own (the standard library's distributions
// differ between implementations), and dates are formatted without the local zone.
//
//   orvane-bench-gen OUTPUT_DIR [--count N] [--seed S]
//
// The mix imitates an ordinary mailbox: mostly short text/plain and multipart/alternative
// mail, some mail with base64 attachments of up to 2 MB, a few deeply nested multiparts,
// signed and forwarded mail; CR LF line ends, with a small share of bare-LF files as
// exported by Unix mail programs.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Used when --count is absent; main refuses --count 0.
constexpr int64_t kDefaultMessageCount = 20000;
constexpr uint64_t kDefaultSeed = 1;
// The upper bound for the first attachment of a message; AttachmentSize never returns more than
// the nMax it is given.
constexpr int64_t kMaxAttachmentBytes = 2 * 1024 * 1024;
// The bound for every attachment after the first, and for the attachment of the nested kind.
constexpr int64_t kMaxExtraAttachmentBytes = 256 * 1024;
// The lower end of the log-uniform attachment size range.
constexpr int64_t kMinAttachmentBytes = 2 * 1024;
// FoldedField breaks before any word that would carry a line past this width, when a break is
// allowed.
constexpr size_t kMaxHeaderLine = 76;

// splitmix64: tiny, fast and identical everywhere.
class CCorpusRandom {
public:
    // The seed is the whole state, so the same seed and the same order of calls give the same
    // values.
    explicit CCorpusRandom(uint64_t nSeed) : m_nState(nSeed) {}

    // Each call advances the state by a fixed step and mixes it into one 64-bit value.
    uint64_t Next()
    {
        uint64_t z = (m_nState += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n); the modulo bias is irrelevant for n this small against 2^64.
    uint64_t Below(uint64_t n) { return n == 0 ? 0 : Next() % n; }
    // Both ends are inclusive: Between(5, 16) draws Below(12) and returns 5 to 16.
    int64_t Between(int64_t nLow, int64_t nHigh) { return nLow + static_cast<int64_t>(Below(static_cast<uint64_t>(nHigh - nLow + 1))); }
    // True for draws 0 to nPercent - 1 out of 100; for example, Percent(80) is true on 80 of the
    // 100 values.
    bool Percent(int nPercent) { return Below(100) < static_cast<uint64_t>(nPercent); }
    // Keeps the top 53 bits, which a double holds exactly, scaled into [0, 1); 1.0 itself is never
    // returned.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    // One draw picks an element uniformly by index.
    template <typename T, size_t N> const T& Pick(const std::array<T, N>& items) { return items[Below(N)]; }

    void FillBytes(char* pOut, size_t nSize)
    {
        size_t i = 0;
        // Whole 8-byte draws come first, and a tail uses the leading bytes of one more draw; for
        // example, 20 bytes take three draws and use 4 bytes of the last.
        for (; i + 8 <= nSize; i += 8) {
            const uint64_t n = Next();
            std::memcpy(pOut + i, &n, 8);
        }
        if (i < nSize) {
            const uint64_t n = Next();
            std::memcpy(pOut + i, &n, nSize - i);
        }
    }

private:
    uint64_t m_nState;
};

// The charset a text part or header text is written in; Ascii is labelled us-ascii.
enum class ETextCharset { Ascii, Utf8, Latin1 };

struct CPerson {
    std::string strDisplay;  // UTF-8
    std::string strAddress;
};

// Names and words are UTF-8; the Latin-1 lists hold only characters that Latin-1 has.
constexpr std::array<std::string_view, 24> kAsciiFirstNames = {
    "Alice", "Bob", "Carol", "David", "Emma", "Frank", "Grace", "Henry", "Irene", "James",
    "Karen", "Liam", "Maria", "Noah", "Olivia", "Peter", "Quinn", "Rachel", "Samuel", "Tina",
    "Victor", "Wendy", "Xavier", "Yvonne"};
constexpr std::array<std::string_view, 12> kLatin1FirstNames = {
    "Jörg", "François", "Søren", "Renée", "Björn", "Inés", "Zoë", "Jürgen", "Thérèse", "Ångström", "Niño", "Çelik"};
constexpr std::array<std::string_view, 8> kUtf8FirstNames = {
    "Łukasz", "Дмитрий", "Σοφία", "王芳", "Zdeněk", "Ιωάννης", "Анна", "佐藤"};
constexpr std::array<std::string_view, 20> kLastNames = {
    "Smith", "Jones", "Taylor", "Brown", "Wilson", "Evans", "Thomas", "Roberts", "Walker", "Wright",
    "Martin", "Bernard", "Dubois", "Fischer", "Weber", "Rossi", "Garcia", "Novak", "Kowalski", "Jansen"};
constexpr std::array<std::string_view, 6> kLatin1LastNames = {"Müller", "Gómez", "Strauß", "Hjørth", "Lefèvre", "Sánchez"};
constexpr std::array<std::string_view, 14> kDomains = {
    "example.com", "example.org", "example.net", "mail.example.com", "corp.example", "lists.example.org",
    "university.example.edu", "shop.example", "bank.example", "news.example.net", "dev.example.io",
    "partner.example.de", "agence.example.fr", "firma.example.pl"};
constexpr std::array<std::string_view, 64> kAsciiWords = {
    "the", "report", "meeting", "project", "budget", "schedule", "please", "review", "attached",
    "draft", "we", "should", "discuss", "next", "week", "thanks", "for", "your", "quick", "reply",
    "about", "the", "release", "plan", "server", "migration", "will", "happen", "on", "Monday",
    "customer", "feedback", "was", "positive", "overall", "but", "there", "are", "open", "questions",
    "regarding", "invoice", "numbers", "and", "delivery", "dates", "I", "have", "updated", "the",
    "spreadsheet", "with", "latest", "figures", "let", "me", "know", "if", "anything", "is",
    "missing", "before", "Friday", "team"};
constexpr std::array<std::string_view, 12> kLatin1Words = {
    "café", "Grüße", "naïve", "über", "façade", "Straße", "déjà", "señor", "Größe", "résumé", "Bücher", "crème"};
constexpr std::array<std::string_view, 10> kUtf8Words = {
    "€100", "Привет", "日本語", "“quoted”", "Zürich—Genf", "Ελληνικά", "przyjęcie", "ćwiczenie", "東京", "…"};
constexpr std::array<std::string_view, 10> kSubjectPrefixes = {
    "", "", "", "", "Re: ", "RE: ", "Fwd: ", "AW: ", "Re: Re: ", "[dev] "};
constexpr std::array<std::string_view, 10> kMailers = {
    "Thunderbird 115.6.0", "Microsoft Outlook 16.0", "Apple Mail (2.3731)", "Evolution 3.46.4",
    "KMail/5.22", "Roundcube Webmail/1.6.5", "Mutt/2.2.9", "Claws Mail 4.1.1", "Sylpheed 3.7", "Geary/44.1"};

// A Date zone as it is written, plus the offset DateText shifts the time by; named and zero zones
// are other spellings of the same offsets.
struct CZone {
    const char* pszText;
    int nOffsetMinutes;
};
constexpr std::array<CZone, 14> kZones = {{
    {"+0000", 0}, {"+0100", 60}, {"+0200", 120}, {"-0500", -300}, {"-0800", -480}, {"+0530", 330},
    {"+0900", 540}, {"-0300", -180}, {"GMT", 0}, {"UT", 0}, {"EST", -300}, {"PDT", -420},
    {"+0100 (CET)", 60}, {"-0000", 0}}};

// The length is stored with the bytes because they are not read as a terminated string;
// BinaryAttachment copies at most this many.
struct CAttachmentKind {
    const char* pszType;
    const char* pszExtension;
    const char* pszMagic;
    size_t nMagicLength;
};
constexpr std::array<CAttachmentKind, 6> kAttachmentKinds = {{
    {"application/pdf", "pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", 15},
    {"image/jpeg", "jpg", "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11},
    {"image/png", "png", "\x89PNG\r\n\x1A\n", 8},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx", "PK\x03\x04\x14\x00", 6},
    {"application/zip", "zip", "PK\x03\x04\x0A\x00", 6},
    {"application/octet-stream", "bin", "\x7F" "ELF", 4},
}};

// ---------------------------------------------------------------- encoders

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 of bytes; with nLineLength > 0 the output is cut into CR LF terminated lines.
void AppendBase64(std::string& strOut, std::string_view bytes, size_t nLineLength)
{
    // Reserves room for the 4/3 growth plus a share for line breaks and padding, so long inputs
    // are not reallocated while lines are emitted.
    strOut.reserve(strOut.size() + bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
    size_t nColumn = 0;
    // Every output character goes through emit, which ends a line after nLineLength characters;
    // for example, 57 input bytes at 76 make exactly one full line.
    auto emit = [&](char c) {
        strOut.push_back(c);
        if (nLineLength != 0 && ++nColumn == nLineLength) {
            strOut.append("\r\n");
            nColumn = 0;
        }
    };
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    // Each 3 bytes become a 24-bit number that is read as four 6-bit alphabet indexes.
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
        emit(kBase64Alphabet[(n >> 18) & 63]);
        emit(kBase64Alphabet[(n >> 12) & 63]);
        emit(kBase64Alphabet[(n >> 6) & 63]);
        emit(kBase64Alphabet[n & 63]);
    }
    // One leftover byte gives two characters and "=="; two leftover bytes give three characters
    // and "=".
    if (const size_t nRest = bytes.size() - i; nRest != 0) {
        const uint32_t n = (uint32_t{p[i]} << 16) | (nRest == 2 ? uint32_t{p[i + 1]} << 8 : 0);
        emit(kBase64Alphabet[(n >> 18) & 63]);
        emit(kBase64Alphabet[(n >> 12) & 63]);
        emit(nRest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=');
        emit('=');
    }
    // A last partial line still gets its CR LF; a full one already got it from emit.
    if (nLineLength != 0 && nColumn != 0)
        strOut.append("\r\n");
}

std::string ToBase64(std::string_view bytes)
{
    std::string str;
    AppendBase64(str, bytes, 0);
    return str;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Quoted-printable of text whose hard line breaks are CR LF; soft breaks keep lines at 76.
std::string ToQuotedPrintable(std::string_view text)
{
    std::string strOut;
    strOut.reserve(text.size() + text.size() / 8);
    size_t nColumn = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // CR LF is copied as a hard break and resets the column.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            strOut.append("\r\n");
            ++i;
            nColumn = 0;
            continue;
        }
        // A space or tab right before a line end, or at the very end, is escaped, because trailing
        // white space may be stripped in transit.
        const bool bAtLineEnd = i + 1 == text.size() || text[i + 1] == '\r';
        // Printable ASCII other than '=' stays literal; every other byte becomes =XX.
        const bool bLiteral = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !bAtLineEnd);
        const size_t nWidth = bLiteral ? 1 : 3;
        // 75 leaves room for the '=' of a soft break, so no line passes 76; for example, an escape
        // at column 73 would reach 76, so the line is broken first.
        if (nColumn + nWidth > 75) {
            strOut.append("=\r\n");
            nColumn = 0;
        }
        if (bLiteral) {
            strOut.push_back(static_cast<char>(c));
        } else {
            strOut.push_back('=');
            strOut.push_back(kHexDigits[c >> 4]);
            strOut.push_back(kHexDigits[c & 15]);
        }
        nColumn += nWidth;
    }
    return strOut;
}

// UTF-8 to Latin-1; only called on text made of Latin-1 characters.
std::string Utf8ToLatin1(std::string_view utf8)
{
    std::string strOut;
    strOut.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            strOut.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // A two-byte sequence folds into one Latin-1 byte, so "ü" (C3 BC) becomes 0xFC; any
            // longer sequence becomes '?'.
            strOut.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
            ++i;
        } else {
            strOut.push_back('?');
        }
    }
    return strOut;
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const char* CharsetLabel(ETextCharset charset)
{
    switch (charset) {
    case ETextCharset::Utf8: return "utf-8";
    case ETextCharset::Latin1: return "iso-8859-1";
    case ETextCharset::Ascii: break;
    }
    return "us-ascii";
}

// Encoded words for a header text (UTF-8 in), each at most 75 characters, separated by a
// space so that folding may break between them; never splits a UTF-8 sequence.
std::string EncodeWords(std::string_view utf8, ETextCharset charset, bool bBase64)
{
    // Latin-1 characters are single bytes after the conversion, so only UTF-8 needs the
    // continuation-byte walk below.
    const std::string bytes = charset == ETextCharset::Latin1 ? Utf8ToLatin1(utf8) : std::string(utf8);
    const std::string strPrefix = std::string("=?") + CharsetLabel(charset) + (bBase64 ? "?B?" : "?Q?");
    // What is left of 75 characters after the prefix and the closing "?="; for "=?utf-8?B?" (10
    // characters) that is 63.
    const size_t nMaxPayload = 75 - strPrefix.size() - 2;
    std::string strOut;
    size_t nStart = 0;
    while (nStart < bytes.size()) {
        // grow the chunk character by character while its encoded form still fits
        size_t nEnd = nStart;
        std::string strPayload;
        while (nEnd < bytes.size()) {
            size_t nNext = nEnd + 1;
            // A character is its lead byte plus any following 10xxxxxx bytes, so a chunk never
            // ends inside one.
            while (charset == ETextCharset::Utf8 && nNext < bytes.size() && (static_cast<unsigned char>(bytes[nNext]) & 0xC0) == 0x80)
                ++nNext;
            std::string strCandidate;
            const std::string_view chunk(bytes.data() + nStart, nNext - nStart);
            // The whole chunk is encoded again each turn, so the base64 padding always fits the
            // chunk's own length.
            if (bBase64) {
                strCandidate = ToBase64(chunk);
            } else {
                for (const char ch : chunk) {
                    const auto c = static_cast<unsigned char>(ch);
                    // Q encoding: a space becomes '_', letters, digits, '.' and '-' stay literal,
                    // and every other byte becomes =XX.
                    if (c == ' ')
                        strCandidate.push_back('_');
                    else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-')
                        strCandidate.push_back(static_cast<char>(c));
                    else
                        strCandidate += {'=', kHexDigits[c >> 4], kHexDigits[c & 15]};
                }
            }
            // The first character is always taken, even if it alone is too long, so the outer loop
            // always advances.
            if (strCandidate.size() > nMaxPayload && nEnd > nStart)
                break;
            strPayload = std::move(strCandidate);
            nEnd = nNext;
        }
        // Words are joined by one space, which FoldedField may break at.
        if (!strOut.empty())
            strOut.push_back(' ');
        strOut += strPrefix + strPayload + "?=";
        nStart = nEnd;
    }
    return strOut;
}

// "Name: value" folded at spaces so that lines stay within 76 characters where the words
// allow; continuation lines start with a space or a tab as mailers do.
std::string FoldedField(std::string_view name, std::string_view value, char chContinuation = ' ')
{
    std::string strOut(name);
    strOut += ':';
    size_t nColumn = strOut.size();
    size_t nPos = 0;
    // The <= lets an empty value or the last word still be handled; each turn consumes one word
    // and the space after it.
    while (nPos <= value.size()) {
        size_t nSpace = value.find(' ', nPos);
        if (nSpace == std::string_view::npos)
            nSpace = value.size();
        const std::string_view word = value.substr(nPos, nSpace - nPos);
        // A break is allowed only once a word already follows the colon, so the first word always
        // stays on the name's line, and an over-long word sits whole on a line of its own.
        if (nColumn + 1 + word.size() > kMaxHeaderLine && nColumn > name.size() + 1) {
            strOut += "\r\n";
            strOut.push_back(chContinuation);
            // The continuation character counts as column 1.
            nColumn = 1;
        } else {
            strOut.push_back(' ');
            ++nColumn;
        }
        strOut += word;
        nColumn += word.size();
        nPos = nSpace + 1;
    }
    strOut += "\r\n";
    return strOut;
}

std::string HexString(CCorpusRandom& random, size_t nDigits)
{
    // Lower-case hex, one draw per digit.
    std::string str;
    for (size_t i = 0; i < nDigits; ++i)
        str.push_back("0123456789abcdef"[random.Below(16)]);
    return str;
}

// ---------------------------------------------------------------- message pieces

class CMessageGenerator {
public:
    explicit CMessageGenerator(uint64_t nSeed) : m_random(nSeed) {}

    // strBytes is the whole file. pszKind names the branch taken, for main's summary, and
    // nAttachments counts what that branch sets as attachment parts.
    struct CResult {
        std::string strBytes;
        const char* pszKind = "";
        int nAttachments = 0;
    };

    // Every draw comes from m_random in a fixed order, so message n depends on the seed and on
    // every message before it.
    CResult Generate(int64_t nIndex, std::string_view folder)
    {
        CResult result;
        m_nIndex = nIndex;
        // One charset serves the message's main text parts; headers draw their own.
        m_charset = PickCharset();
        // Out of 1000: 550 plain, 300 alternative, 45 with binary attachments, 45 with a text
        // attachment, 22 with a list footer, 23 nested, 8 signed and 7 forwarded.
        const uint64_t nRoll = m_random.Below(1000);
        std::string strEntity;
        if (nRoll < 550) {
            result.pszKind = "plain";
            strEntity = TextPart("plain", m_charset, false, true);
        } else if (nRoll < 850) {
            result.pszKind = "alternative";
            strEntity = AlternativePart();
        } else if (nRoll < 895) {
            result.pszKind = "attachments";
            // 80% of these have one attachment; the rest draw 1 to 3.
            result.nAttachments = static_cast<int>(m_random.Between(1, m_random.Percent(80) ? 1 : 3));
            std::vector<std::string> parts{m_random.Percent(50) ? AlternativePart() : TextPart("plain", m_charset, false, false)};
            // one document up to the limit, further ones smaller, so one message stays near 2 MB
            for (int i = 0; i < result.nAttachments; ++i)
                parts.push_back(BinaryAttachment(AttachmentSize(i == 0 ? kMaxAttachmentBytes : kMaxExtraAttachmentBytes)));
            strEntity = Multipart("mixed", parts);
        } else if (nRoll < 940) {
            result.pszKind = "text-attachment";
            result.nAttachments = 1;
            strEntity = Multipart("mixed", {TextPart("plain", m_charset, false, false), TextAttachment()});
        } else if (nRoll < 962) {
            result.pszKind = "list-footer";
            strEntity = Multipart("mixed", {AlternativePart(), TextPart("plain", ETextCharset::Ascii, false, false)});
        } else if (nRoll < 985) {
            result.pszKind = "nested";
            result.nAttachments = 1;
            strEntity = NestedPart();
        } else if (nRoll < 993) {
            result.pszKind = "signed";
            strEntity = SignedPart();
        } else {
            result.pszKind = "forwarded";
            result.nAttachments = 1;
            strEntity = ForwardedPart(folder);
        }
        // The top header is drawn after the body, so its draws come after the body's.
        result.strBytes = TopHeader(folder) + "MIME-Version: 1.0\r\n" + strEntity;
        // Unix mail programs export with bare LF line ends.
        if (m_random.Percent(3)) {
            std::string& str = result.strBytes;
            // Removing every CR turns each CR LF into a bare LF across the whole file, headers and
            // bodies alike.
            str.erase(std::remove(str.begin(), str.end(), '\r'), str.end());
        }
        return result;
    }

private:
    ETextCharset PickCharset()
    {
        const uint64_t n = m_random.Below(10);
        // Half ASCII, three in ten UTF-8, two in ten Latin-1.
        return n < 5 ? ETextCharset::Ascii : (n < 8 ? ETextCharset::Utf8 : ETextCharset::Latin1);
    }

    std::string Word(ETextCharset charset)
    {
        // 6% of the words in a non-ASCII text come from the accented lists, and a Latin-1 text
        // only ever takes Latin-1 words, which Utf8ToLatin1 can convert.
        if (charset != ETextCharset::Ascii && m_random.Percent(6))
            return std::string(charset == ETextCharset::Utf8 && m_random.Percent(50) ? m_random.Pick(kUtf8Words) : m_random.Pick(kLatin1Words));
        return std::string(m_random.Pick(kAsciiWords));
    }

    std::string Sentence(ETextCharset charset)
    {
        std::string str = Word(charset);
        // Only an ASCII lower-case first letter is raised.
        if (!str.empty() && str[0] >= 'a' && str[0] <= 'z')
            str[0] = static_cast<char>(str[0] - 'a' + 'A');
        // 5 to 16 words; 85% end with '.' and the rest with '?'.
        const int64_t nWords = m_random.Between(5, 16);
        for (int64_t i = 1; i < nWords; ++i)
            str += ' ' + Word(charset);
        str += m_random.Percent(85) ? "." : "?";
        return str;
    }

    std::string Paragraph(ETextCharset charset)
    {
        std::string str;
        const int64_t nSentences = m_random.Between(1, 6);
        for (int64_t i = 0; i < nSentences; ++i)
        {
            if (i != 0)
                str.push_back(' ');
            str += Sentence(charset);
        }
        return str;
    }

    // Wraps a paragraph at 72 columns, as a mailer writing 7bit or 8bit text does.
    static std::string Wrapped(const std::string& strParagraph)
    {
        std::string strOut;
        size_t nColumn = 0;
        size_t nPos = 0;
        while (nPos < strParagraph.size()) {
            size_t nSpace = strParagraph.find(' ', nPos);
            if (nSpace == std::string::npos)
                nSpace = strParagraph.size();
            const size_t nWord = nSpace - nPos;
            // Greedy wrap: a word that would pass column 72 starts a new line, and a word longer
            // than 72 still goes on a line of its own. Example: at column 70, a 4-letter word
            // would end at 75, so it moves down.
            if (nColumn != 0 && nColumn + 1 + nWord > 72) {
                strOut += "\r\n";
                nColumn = 0;
            } else if (nColumn != 0) {
                strOut.push_back(' ');
                ++nColumn;
            }
            strOut.append(strParagraph, nPos, nWord);
            nColumn += nWord;
            nPos = nSpace + 1;
        }
        return strOut;
    }

    CPerson Person()
    {
        CPerson person;
        // The display first name is ASCII 7 times in 10, Latin-1 2 in 10 and UTF-8 1 in 10; 15% of
        // last names are accented.
        const uint64_t nKind = m_random.Below(10);
        std::string strFirst(nKind < 7 ? m_random.Pick(kAsciiFirstNames) : (nKind < 9 ? m_random.Pick(kLatin1FirstNames) : m_random.Pick(kUtf8FirstNames)));
        std::string strLast(m_random.Percent(85) ? m_random.Pick(kLastNames) : m_random.Pick(kLatin1LastNames));
        person.strDisplay = strFirst + " " + strLast;
        std::string strLocal;
        // The address is drawn separately from the display name, from ASCII lists only, and is
        // lower-cased.
        for (const char c : std::string(m_random.Pick(kAsciiFirstNames)) + "." + std::string(m_random.Pick(kLastNames)))
            strLocal.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        person.strAddress = strLocal + "@" + std::string(m_random.Pick(kDomains));
        return person;
    }

    // One mailbox as mailers write it: bare address, plain or quoted display name, or a
    // display name in encoded words.
    std::string Mailbox(const CPerson& person)
    {
        const uint64_t nForm = m_random.Below(10);
        // One in ten is the bare address with no display name.
        if (nForm == 0)
            return person.strAddress;
        if (IsAscii(person.strDisplay)) {
            // ASCII names: 2 in 10 are quoted and 7 in 10 are plain.
            if (nForm < 3)
                return "\"" + person.strDisplay + "\" <" + person.strAddress + ">";
            return person.strDisplay + " <" + person.strAddress + ">";
        }
        bool bLatin1 = true;
        // Latin-1 is allowed only when the name holds none of the UTF-8-only first names, because
        // the accented last names are all Latin-1.
        for (const auto& name : kUtf8FirstNames)
            bLatin1 = bLatin1 && person.strDisplay.find(name) == std::string::npos;
        const ETextCharset charset = bLatin1 && m_random.Percent(50) ? ETextCharset::Latin1 : ETextCharset::Utf8;
        // Half use base64 and half use Q encoding.
        return EncodeWords(person.strDisplay, charset, m_random.Percent(50)) + " <" + person.strAddress + ">";
    }

    std::string MailboxList(int64_t nCount)
    {
        std::string str;
        for (int64_t i = 0; i < nCount; ++i)
        {
            if (i != 0)
                str += ", ";
            str += Mailbox(Person());
        }
        return str;
    }

    std::string DateText(int64_t nUtcSeconds)
    {
        const CZone& zone = m_random.Pick(kZones);
        // The zone offset is added before gmtime_r, so the broken-down time is that zone's wall
        // clock, whatever time zone the machine uses; for example, +0530 adds 19800 seconds.
        const time_t nLocal = static_cast<time_t>(nUtcSeconds + zone.nOffsetMinutes * 60);
        std::tm tmLocal{};
        gmtime_r(&nLocal, &tmLocal);
        static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char szDate[96];
        // 10% leave out the weekday and its comma.
        const bool bWeekday = m_random.Percent(90);
        std::snprintf(szDate, sizeof szDate, "%s%s%d %s %04d %02d:%02d:%02d %s", bWeekday ? kDays[static_cast<size_t>(tmLocal.tm_wday)] : "",
                      bWeekday ? ", " : "", tmLocal.tm_mday, kMonths[static_cast<size_t>(tmLocal.tm_mon)], tmLocal.tm_year + 1900,
                      tmLocal.tm_hour, tmLocal.tm_min, tmLocal.tm_sec, zone.pszText);
        return szDate;
    }

    std::string Subject()
    {
        std::string str(m_random.Pick(kSubjectPrefixes));
        // 15% are long subjects of 14 to 28 words, the rest 2 to 9; a quarter are drawn in UTF-8
        // or Latin-1, at 60 to 40.
        const int64_t nWords = m_random.Percent(15) ? m_random.Between(14, 28) : m_random.Between(2, 9);
        const ETextCharset charset = m_random.Percent(25) ? (m_random.Percent(60) ? ETextCharset::Utf8 : ETextCharset::Latin1) : ETextCharset::Ascii;
        std::string strText;
        for (int64_t i = 0; i < nWords; ++i)
        {
            if (i != 0)
                strText.push_back(' ');
            strText += Word(charset);
        }
        // A non-ASCII charset still yields plain text when no accented word was drawn; only text
        // that is actually non-ASCII is encoded, and the prefix always stays outside the encoded
        // words.
        if (IsAscii(strText))
            return str + strText;
        return str + EncodeWords(strText, charset, m_random.Percent(50));
    }

    std::string TopHeader(std::string_view folder)
    {
        // The sent time is a random second within six 365-day years after the fixed base.
        const int64_t nSent = 1546300800 + static_cast<int64_t>(m_random.Below(6ULL * 365 * 86400));  // 2019 to 2024
        const CPerson from = Person();
        std::string str = "Return-Path: <" + from.strAddress + ">\r\n";
        const int64_t nHops = m_random.Between(1, 4);
        for (int64_t i = 0; i < nHops; ++i) {
            const std::string strHost = "mail-" + HexString(m_random, 4) + "." + std::string(m_random.Pick(kDomains));
            // Each hop's host, relay and recipient are drawn separately. The first hop written
            // gets the latest time: with 3 hops the times are sent + 9, + 6 and + 3 seconds,
            // newest on top.
            str += "Received: from " + strHost + " (" + strHost + " [198.51.100." + std::to_string(m_random.Between(1, 254)) +
                   "])\r\n\tby mx" + std::to_string(m_random.Between(1, 9)) + "." + std::string(m_random.Pick(kDomains)) +
                   " (Postfix) with ESMTPS id " + HexString(m_random, 10) + "\r\n\tfor <" + Person().strAddress + ">; " +
                   DateText(nSent + (nHops - i) * 3) + "\r\n";
        }
        if (m_random.Percent(40)) {
            // 256 random bytes become 344 base64 characters.
            std::string strKey(256, '\0');
            m_random.FillBytes(strKey.data(), strKey.size());
            std::string strSignature;
            AppendBase64(strSignature, strKey, 0);
            // The signature text is cut into continuation lines that start with a tab and a space.
            for (size_t nCut = 70; nCut < strSignature.size(); nCut += 70 + 3)
                strSignature.insert(nCut, "\r\n\t ");
            str += FoldedField("DKIM-Signature", "v=1; a=rsa-sha256; c=relaxed/relaxed; d=" + std::string(m_random.Pick(kDomains)) +
                                                     "; s=selector1; h=From:To:Subject:Date:Message-ID; bh=" + HexString(m_random, 44) + ";", '\t');
            // Inserted before the field's final CR LF, so b= becomes the last folded line of the
            // same DKIM-Signature field.
            str.insert(str.size() - 2, "\r\n\tb=" + strSignature);
        }
        // From is written unfolded, with the same person as Return-Path.
        str += "From: " + Mailbox(from) + "\r\n";
        str += FoldedField("To", MailboxList(m_random.Percent(70) ? 1 : m_random.Between(2, 6)));
        if (m_random.Percent(25))
            str += FoldedField("Cc", MailboxList(m_random.Between(1, 4)));
        str += FoldedField("Subject", Subject());
        str += "Date: " + DateText(nSent) + "\r\n";
        // The message's index is part of Message-ID.
        str += "Message-ID: <" + HexString(m_random, 16) + "." + std::to_string(m_nIndex) + "@" + std::string(m_random.Pick(kDomains)) + ">\r\n";
        if (m_random.Percent(30)) {
            const std::string strParent = "<" + HexString(m_random, 12) + "@" + std::string(m_random.Pick(kDomains)) + ">";
            str += "In-Reply-To: " + strParent + "\r\n";
            str += FoldedField("References", "<" + HexString(m_random, 12) + "@example.com> " + strParent);
        }
        // The substring test matches "Lists/dev-lists" through its lower-case "dev-lists"; the
        // capitalised "Lists" alone would not match.
        if (folder.find("lists") != std::string_view::npos)
            str += "List-Id: Developers <dev.lists.example.org>\r\nList-Unsubscribe: <mailto:dev-leave@lists.example.org>\r\nPrecedence: list\r\n";
        if (m_random.Percent(60))
            str += "X-Mailer: " + std::string(m_random.Pick(kMailers)) + "\r\n";
        return str;
    }

    std::string Boundary()
    {
        switch (m_random.Below(3)) {
        case 0: return "----=_Part_" + std::to_string(m_random.Between(1000, 99999)) + "_" + std::to_string(m_random.Between(100000000, 999999999)) + "." + HexString(m_random, 13);
        case 1: return "000000000000" + HexString(m_random, 16);
        default: return "=-" + HexString(m_random, 22);
        }
    }

    std::string Multipart(std::string_view subtype, const std::vector<std::string>& parts, std::string_view extraParameters = {})
    {
        const std::string strBoundary = Boundary();
        // extraParameters must end in "; ", as every caller passes it, because boundary follows it
        // directly.
        std::string str = FoldedField("Content-Type", "multipart/" + std::string(subtype) + "; " + std::string(extraParameters) + "boundary=\"" + strBoundary + "\"");
        str += "\r\n";
        // With a preamble, every delimiter, the first included, is preceded by CR LF; without one,
        // the first delimiter starts right after the blank line that ends the header.
        const bool bPreamble = m_random.Percent(40);
        if (bPreamble)
            str += "This is a multi-part message in MIME format.\r\n";
        for (size_t i = 0; i < parts.size(); ++i)
            str += (i == 0 && !bPreamble ? "--" : "\r\n--") + strBoundary + "\r\n" + parts[i];
        // The close delimiter is the boundary followed by "--".
        str += "\r\n--" + strBoundary + "--\r\n";
        return str;
    }

    // A text body part (headers, blank line, encoded body) of plain text or HTML.
    std::string TextPart(std::string_view subtype, ETextCharset charset, bool bSameTextAsBefore, bool bMayQuote)
    {
        // bSameTextAsBefore reuses the paragraphs of the previous call, so an HTML alternative
        // carries the same text; such a call must follow the plain part that drew them.
        if (!bSameTextAsBefore) {
            m_paragraphs.clear();
            // One text in ten is long (8 to 30 paragraphs); the rest have 1 to 6.
            const int64_t nParagraphs = m_random.Percent(10) ? m_random.Between(8, 30) : m_random.Between(1, 6);
            for (int64_t i = 0; i < nParagraphs; ++i)
                m_paragraphs.push_back(Paragraph(charset));
        }
        const bool bHtml = subtype == "html";
        std::string strText;
        if (bHtml) {
            strText = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + std::string(CharsetLabel(charset)) +
                      "\"><style>p{margin:0 0 1em 0;font-family:Calibri,sans-serif}</style></head><body><div dir=\"ltr\">";
            for (const std::string& strParagraph : m_paragraphs)
                strText += "<p>" + strParagraph + "</p>";
            strText += "<p>Best regards,<br><b>The Team</b><br><a href=\"https://www.example.com/\">www.example.com</a></p></div></body></html>\r\n";
        } else {
            // Half of the plain texts are wrapped at 72 columns; the rest keep each paragraph on
            // one long line.
            const bool bWrap = m_random.Percent(50);
            for (const std::string& strParagraph : m_paragraphs)
                strText += (bWrap ? Wrapped(strParagraph) : strParagraph) + "\r\n\r\n";
            if (bMayQuote && m_random.Percent(30)) {
                strText += "On Mon, 4 Mar 2024 at 09:12, Somebody <somebody@example.com> wrote:\r\n";
                for (const std::string& strLine : {Sentence(charset), Sentence(charset), Sentence(charset)})
                    strText += "> " + strLine + "\r\n";
            }
            strText += "-- \r\nThe Team\r\nExample Corp., 1 Main Street\r\n";
        }
        // The conversion runs over the finished text, markup and signature included, so the body
        // bytes match the declared charset.
        if (charset == ETextCharset::Latin1)
            strText = Utf8ToLatin1(strText);

        std::string str = "Content-Type: text/" + std::string(subtype) + "; charset=" + (m_random.Percent(50) ? "\"" + std::string(CharsetLabel(charset)) + "\"" : std::string(CharsetLabel(charset))) +
                          (m_random.Percent(20) && !bHtml ? "; format=flowed" : "") + "\r\n";
        // Draws 0 to 9 choose the encoding. ASCII plain text uses 7bit for 0 to 7. UTF-8 at 9 uses
        // base64, whether plain or HTML. Other non-ASCII plain text at 7 or more uses 8bit.
        // Everything else, ASCII HTML always included, is quoted-printable.
        const uint64_t nEncoding = m_random.Below(10);
        if (charset == ETextCharset::Ascii && !bHtml && nEncoding < 8) {
            str += "Content-Transfer-Encoding: 7bit\r\n\r\n" + strText;
        } else if (charset == ETextCharset::Utf8 && nEncoding == 9) {
            str += "Content-Transfer-Encoding: base64\r\n\r\n";
            AppendBase64(str, strText, 76);
        } else if (charset != ETextCharset::Ascii && !bHtml && nEncoding >= 7) {
            str += "Content-Transfer-Encoding: 8bit\r\n\r\n" + strText;
        } else {
            str += "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + ToQuotedPrintable(strText);
        }
        return str;
    }

    std::string AlternativePart()
    {
        // The plain part is built first because the HTML part reads the paragraphs it leaves in
        // m_paragraphs.
        std::string strPlain = TextPart("plain", m_charset, false, false);
        return Multipart("alternative", {strPlain, TextPart("html", m_charset, true, false)});
    }

    int64_t AttachmentSize(int64_t nMax)
    {
        // log-uniform: many small files, a few near the limit, as in real mailboxes
        const double nLog = std::log(static_cast<double>(kMinAttachmentBytes)) +
                            m_random.Unit() * (std::log(static_cast<double>(nMax)) - std::log(static_cast<double>(kMinAttachmentBytes)));
        // The exp of the log can land slightly above nMax, hence the clamp. Example: a draw of 0.5
        // with nMax 2 MiB gives the geometric mean of 2048 and 2097152, which is 65536 bytes.
        return std::min<int64_t>(nMax, static_cast<int64_t>(std::exp(nLog)));
    }

    // Content-Type and Content-Disposition lines naming a file in one of the ways mailers use.
    std::string NameFields(std::string_view type, std::string_view disposition, const std::string& strBase, std::string_view extension)
    {
        const std::string strPlain = strBase + "." + std::string(extension);
        const std::string strUnicode = "Präsentation " + strBase + " — €." + std::string(extension);
        std::string strCtName;
        std::string strDisposition(disposition);
        // Out of 20: 3 give the filename only, 2 use encoded words, 1 uses RFC 2231
        // percent-encoding, 1 uses RFC 2231 continuations, and the other 13 give both name and
        // filename plainly.
        switch (m_random.Below(20)) {
        case 0: case 1: case 2: // only the disposition's filename, as most mailers do now
            strDisposition += "; filename=\"" + strPlain + "\"";
            break;
        case 3: case 4: { // encoded words inside a quoted name (not standard, very common)
            const std::string strWords = EncodeWords(strUnicode, ETextCharset::Utf8, true);
            strCtName = "; name=\"" + strWords + "\"";
            strDisposition += "; filename=\"" + strWords + "\"";
            break;
        }
        case 5: { // RFC 2231 with percent-encoding
            std::string strEncoded;
            // Each UTF-8 byte of the name is escaped on its own.
            for (const char ch : strUnicode) {
                const auto c = static_cast<unsigned char>(ch);
                if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-')
                    strEncoded.push_back(static_cast<char>(c));
                else
                    strEncoded += {'%', kHexDigits[c >> 4], kHexDigits[c & 15]};
            }
            strDisposition += "; filename*=utf-8''" + strEncoded;
            break;
        }
        case 6: // RFC 2231 continuations
            // Split at the middle: "document-7.pdf" (14 characters) becomes "documen" and
            // "t-7.pdf".
            strDisposition += "; filename*0=\"" + strPlain.substr(0, strPlain.size() / 2) + "\"; filename*1=\"" + strPlain.substr(strPlain.size() / 2) + "\"";
            break;
        default:
            strCtName = "; name=\"" + strPlain + "\"";
            strDisposition += "; filename=\"" + strPlain + "\"";
            break;
        }
        return FoldedField("Content-Type", std::string(type) + strCtName) + FoldedField("Content-Disposition", strDisposition);
    }

    std::string BinaryAttachment(int64_t nSize, bool bInline = false)
    {
        // Inline images take entry 1 or 2 of kAttachmentKinds, the JPEG and PNG types; other
        // attachments may take any entry.
        const CAttachmentKind& kind = bInline ? kAttachmentKinds[m_random.Below(2) + 1] : m_random.Pick(kAttachmentKinds);
        std::string bytes(static_cast<size_t>(nSize), '\0');
        m_random.FillBytes(bytes.data(), bytes.size());
        // The kind's leading bytes overwrite the start of the random data, cut short when the data
        // is shorter.
        std::memcpy(bytes.data(), kind.pszMagic, std::min<size_t>(kind.nMagicLength, bytes.size()));
        std::string str = NameFields(kind.pszType, bInline ? "inline" : "attachment", (bInline ? "image" : "document-") + std::to_string(m_nIndex), kind.pszExtension);
        if (bInline)
            str += "Content-ID: <image" + std::to_string(m_nIndex) + "@example.com>\r\n";
        str += "Content-Transfer-Encoding: base64\r\n\r\n";
        AppendBase64(str, bytes, 76);
        return str;
    }

    std::string TextAttachment()
    {
        static constexpr std::array<std::array<const char*, 2>, 3> kKinds = {{{"text/csv", "csv"}, {"text/plain", "txt"}, {"text/calendar", "ics"}}};
        const auto& kind = kKinds[m_random.Below(3)];
        std::string strText;
        // 5 to 400 semicolon-separated lines; half are sent as base64 and half as 7bit.
        const int64_t nLines = m_random.Between(5, 400);
        for (int64_t i = 0; i < nLines; ++i)
            strText += std::to_string(i) + ";" + Word(ETextCharset::Ascii) + ";" + std::to_string(m_random.Between(0, 99999)) + ";" + Word(ETextCharset::Ascii) + "\r\n";
        std::string str = NameFields(std::string(kind[0]) + "; charset=us-ascii", "attachment", "export-" + std::to_string(m_nIndex), kind[1]);
        if (m_random.Percent(50)) {
            str += "Content-Transfer-Encoding: base64\r\n\r\n";
            AppendBase64(str, strText, 76);
        } else {
            str += "Content-Transfer-Encoding: 7bit\r\n\r\n" + strText;
        }
        return str;
    }

    // mixed[alternative[plain, related[html, inline image]], attachment], sometimes one more level
    std::string NestedPart()
    {
        const std::string strPlain = TextPart("plain", m_charset, false, false);
        const std::string strHtml = TextPart("html", m_charset, true, false);
        // The related part's extra parameter names HTML as its type and ends in "; ", as Multipart
        // needs.
        const std::string strRelated = Multipart("related", {strHtml, BinaryAttachment(m_random.Between(4096, 65536), true)}, "type=\"text/html\"; ");
        std::string strMixed = Multipart("mixed", {Multipart("alternative", {strPlain, strRelated}), BinaryAttachment(AttachmentSize(kMaxExtraAttachmentBytes))});
        // 30% get another mixed level with an ASCII footer part.
        if (m_random.Percent(30))
            strMixed = Multipart("mixed", {strMixed, TextPart("plain", ETextCharset::Ascii, false, false)});
        return strMixed;
    }

    std::string SignedPart()
    {
        std::string strSignature = "Content-Type: application/pgp-signature; name=\"signature.asc\"\r\nContent-Description: OpenPGP digital signature\r\n"
                                   "Content-Disposition: attachment; filename=\"signature.asc\"\r\n\r\n-----BEGIN PGP SIGNATURE-----\r\n\r\n";
        // 228 random bytes become the armoured body, in 64-character base64 lines; the checksum
        // line after them is fixed text.
        std::string strBytes(228, '\0');
        m_random.FillBytes(strBytes.data(), strBytes.size());
        AppendBase64(strSignature, strBytes, 64);
        strSignature += "=ab12\r\n-----END PGP SIGNATURE-----\r\n";
        return Multipart("signed", {TextPart("plain", m_charset, false, true), strSignature}, "micalg=pgp-sha256; protocol=\"application/pgp-signature\"; ");
    }

    std::string ForwardedPart(std::string_view folder)
    {
        const ETextCharset charset = m_charset;
        // The forwarded message gets a full header of its own from TopHeader, with the same index,
        // and an alternative body half the time.
        std::string strInner = TopHeader(folder) + "MIME-Version: 1.0\r\n" + (m_random.Percent(50) ? AlternativePart() : TextPart("plain", charset, false, false));
        std::string strAttached = "Content-Type: message/rfc822\r\nContent-Disposition: attachment; filename=\"forwarded.eml\"\r\n\r\n" + strInner;
        // The covering text is drawn after the inner message, so m_paragraphs ends up holding the
        // covering text.
        return Multipart("mixed", {TextPart("plain", charset, false, false), strAttached});
    }

    CCorpusRandom m_random;
    int64_t m_nIndex = 0;
    ETextCharset m_charset = ETextCharset::Ascii;
    std::vector<std::string> m_paragraphs;
};

struct CFolderShare {
    const char* pszPath;
    int nWeight;
};
// Sub-folders of the corpus root and how many messages each gets (weights out of 100).
constexpr std::array<CFolderShare, 7> kFolders = {{
    {"Inbox", 40}, {"Inbox/Projects", 15}, {"Inbox/Projects/Budget 2024", 5}, {"Sent", 15},
    {"Archive/2023", 12}, {"Archive/2022", 8}, {"Lists/dev-lists", 5}}};

int Usage()
{
    std::fprintf(stderr, "usage: orvane-bench-gen OUTPUT_DIR [--count N] [--seed S]\n"
                         "Writes N (default %lld) generated .eml messages into sub-folders of OUTPUT_DIR,\n"
                         "which must not exist or be empty. The same seed gives the same corpus.\n",
                 static_cast<long long>(kDefaultMessageCount));
    return 2;
}

bool ParseNumber(const char* psz, uint64_t& nOut)
{
    char* pEnd = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(psz, &pEnd, 10);
    // Rejects empty text, trailing characters, out-of-range values and a leading '-', which
    // strtoull would otherwise accept and wrap.
    if (errno != 0 || pEnd == psz || *pEnd != '\0' || psz[0] == '-')
        return false;
    nOut = n;
    return true;
}

struct CFileCloser {
    void operator()(std::FILE* p) const { std::fclose(p); }
};

bool WriteNewFile(const fs::path& path, const std::string& strBytes)
{
    // "x": never write through something already standing at the path
    std::unique_ptr<std::FILE, CFileCloser> pFile(std::fopen(path.c_str(), "wbx"));
    // fopen with "x" fails when the path already exists, so a run never overwrites a message.
    if (!pFile)
        return false;
    // On a short write, the unique_ptr closes the file. Otherwise it is released and closed
    // explicitly, so a failure to flush buffered writes counts too.
    if (std::fwrite(strBytes.data(), 1, strBytes.size(), pFile.get()) != strBytes.size())
        return false;
    return std::fclose(pFile.release()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const fs::path outputDir = argv[1];
    uint64_t nCount = kDefaultMessageCount;
    uint64_t nSeed = kDefaultSeed;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // --count needs a value above 0, --seed takes any number including 0, and anything else
        // prints the usage.
        if (arg == "--count" && i + 1 < argc && ParseNumber(argv[i + 1], nCount) && nCount > 0)
            ++i;
        else if (arg == "--seed" && i + 1 < argc && ParseNumber(argv[i + 1], nSeed))
            ++i;
        else
            return Usage();
    }

    std::error_code error;
    // Refuses a non-empty folder, so generated files are never mixed with others.
    if (fs::exists(outputDir, error) && !fs::is_empty(outputDir, error)) {
        std::fprintf(stderr, "orvane-bench-gen: %s is not empty; give a new or empty folder\n", outputDir.c_str());
        return 1;
    }
    // Every folder is created before the first message, whichever folders the draws later reach.
    for (const CFolderShare& folder : kFolders) {
        fs::create_directories(outputDir / folder.pszPath, error);
        if (error) {
            std::fprintf(stderr, "orvane-bench-gen: cannot create %s: %s\n", (outputDir / folder.pszPath).c_str(), error.message().c_str());
            return 1;
        }
    }

    CMessageGenerator generator(nSeed);
    // A second random stream chooses folders, so folder draws never shift the message draws.
    CCorpusRandom folderRandom(nSeed ^ 0x5bd1e995ULL);
    int64_t nTotalBytes = 0;
    int64_t nLargest = 0;
    int64_t nAttachments = 0;
    fs::path largestPath;
    std::vector<std::pair<std::string, int64_t>> kinds;
    for (uint64_t n = 0; n < nCount; ++n) {
        // Walks the cumulative weights, which sum to 100. Roll 57 passes Inbox (40, leaving 17)
        // and Inbox/Projects (15, leaving 2) and lands in "Inbox/Projects/Budget 2024" (weight 5);
        // the last folder takes any remainder.
        int nRoll = static_cast<int>(folderRandom.Below(100));
        size_t nFolder = 0;
        while (nFolder + 1 < kFolders.size() && nRoll >= kFolders[nFolder].nWeight)
            nRoll -= kFolders[nFolder++].nWeight;
        const char* pszFolder = kFolders[nFolder].pszPath;
        const CMessageGenerator::CResult message = generator.Generate(static_cast<int64_t>(n), pszFolder);

        char szName[32];
        // At least six digits, zero-padded, so names sort in generation order up to 999999
        // messages.
        std::snprintf(szName, sizeof szName, "msg-%06llu.eml", static_cast<unsigned long long>(n));
        const fs::path path = outputDir / pszFolder / szName;
        if (!WriteNewFile(path, message.strBytes)) {
            std::fprintf(stderr, "orvane-bench-gen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
        const auto nSize = static_cast<int64_t>(message.strBytes.size());
        nTotalBytes += nSize;
        nAttachments += message.nAttachments;
        // The comparison is strict, so the first of several equally large messages is reported.
        if (nSize > nLargest) {
            nLargest = nSize;
            largestPath = path;
        }
        // Counts per kind, kept in first-seen order; pszKind is compared as a string.
        auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& kind) { return kind.first == message.pszKind; });
        if (it == kinds.end())
            kinds.emplace_back(message.pszKind, 1);
        else
            ++it->second;
    }

    constexpr double kMiB = 1024.0 * 1024.0;
    std::printf("Generated %llu messages in %zu folders under %s (seed %llu)\n", static_cast<unsigned long long>(nCount), kFolders.size(),
                outputDir.c_str(), static_cast<unsigned long long>(nSeed));
    // MB is 10^6 bytes and MiB is 2^20; the mean is given in KiB.
    std::printf("  total %.1f MB (%.1f MiB), mean %.1f KiB, largest %.2f MiB (%s)\n", static_cast<double>(nTotalBytes) / 1e6,
                static_cast<double>(nTotalBytes) / kMiB, static_cast<double>(nTotalBytes) / static_cast<double>(nCount) / 1024.0,
                static_cast<double>(nLargest) / kMiB, largestPath.c_str());
    std::printf("  attachment parts: %lld\n  kinds:", static_cast<long long>(nAttachments));
    for (const auto& [strKind, nMessages] : kinds)
        std::printf(" %s %lld", strKind.c_str(), static_cast<long long>(nMessages));
    std::printf("\n");
    return 0;
}
