#include "mime_field_code.h"

#include <algorithm>
#include <cstring>

#include "mime_char.h"
#include "platform/charset_decoder.h"
#include "platform/utf_convert.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kUtf8Label[] = "UTF-8";

// Charsets whose ordinary characters hold NUL bytes and whose code units are wider
// than a byte. Their words cannot share the field's bytes with other text.
bool IsWideCharset(const std::string& strLabel)
{
    for (const std::string_view prefix : {"utf-16", "utf16", "utf-32", "utf32", "ucs-2", "ucs2", "ucs-4", "ucs4",
                                          "unicode", "csunicode", "iso-10646-ucs"})
        if (strLabel.starts_with(prefix)) return true;
    return false;
}

// Makes the decoded bytes of one word, out[nWordStart...], safe to stand beside the
// rest of the field: a NUL would end the value where it is read as text, and a wide
// charset would make the whole field read in it. A wide word becomes UTF-8 (returns
// true); a NUL becomes U+FFFD in a UTF-8 or wide word and is dropped in any other.
bool SettleWordBytes(std::string& out, size_t nWordStart, std::string_view charset)
{
    const std::string strLabel = NormalizeCharsetLabel(charset);
    if (IsWideCharset(strLabel)) {
        std::u16string text;
        if (DecodeCharset(std::string_view(out).substr(nWordStart), charset, text)) {
            std::replace(text.begin(), text.end(), u'\0', u'\uFFFD');
            out.resize(nWordStart);
            out += Utf16ToUtf8(text);
            return true;
        }
    }
    if (out.find('\0', nWordStart) == std::string::npos) return false;
    const std::string_view nulStandIn = (strLabel == "utf-8" || strLabel == "utf8") ? "\xEF\xBF\xBD" : "";
    std::string word = out.substr(nWordStart);
    out.resize(nWordStart);
    for (const char c : word) {
        if (c == '\0') out += nulStandIn;
        else out += c;
    }
    return false;
}

// Offset of the first occurrence of pair wholly inside [from, n), or n.
int64_t FindPair(const char* p, int64_t from, int64_t n, std::string_view pair)
{
    const char* hit = from < n ? FindMimeBytes(p + from, p + n, pair) : nullptr;
    return hit ? hit - p : n;
}

bool IsAllMimeSpace(const char* p, int64_t from, int64_t to)
{
    for (int64_t i = from; i < to; ++i)
        if (!IsMimeSpace(p[i])) return false;
    return true;
}

// Bytes that a "Q" word carries unchanged.
bool IsQWordSafe(unsigned char c)
{
    return (c >= 0x21 && c <= 0x3C) || c == 0x3E || (c >= 0x40 && c <= 0x5E) || (c >= 0x60 && c <= 0x7E);
}

void AppendEncodedWords(std::string& out, std::string_view bytes, std::string_view charset, int nLetter)
{
    const bool bBase64 = ToLowerAscii(static_cast<char>(nLetter)) == 'b';
    const std::string strOpen = "=?" + std::string(charset) + (bBase64 ? "?B?" : "?Q?");
    const int64_t nRoom = std::max<int64_t>(4, 68 - static_cast<int64_t>(charset.size()));
    if (bBase64) {
        const size_t nChunk = static_cast<size_t>(nRoom / 4 * 3);
        for (size_t i = 0; i < bytes.size() || i == 0; i += nChunk) {
            if (i) out += ' ';
            const std::string_view chunk = bytes.substr(i, nChunk);
            CMimeCodeBase64 coder;
            coder.SetLineBreaks(false);
            coder.SetInput(chunk.data(), static_cast<int64_t>(chunk.size()), true);
            std::string text(static_cast<size_t>(coder.GetOutputLength()), '\0');
            text.resize(static_cast<size_t>(coder.GetOutput(text.data(), static_cast<int64_t>(text.size()))));
            out += strOpen;
            out += text;
            out += "?=";
            if (bytes.empty()) break;
        }
        return;
    }
    out += strOpen;
    int64_t nText = 0;
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        const int64_t nPiece = IsQWordSafe(u) ? 1 : 3;
        if (nText + nPiece > nRoom) {
            out += "?= ";
            out += strOpen;
            nText = 0;
        }
        if (nPiece == 1) {
            out += c;
        } else {
            out += '=';
            out += kHexDigits[u >> 4];
            out += kHexDigits[u & 0x0F];
        }
        nText += nPiece;
    }
    out += "?=";
}

int64_t CopyOut(const std::string& text, char* pOutput, int64_t nCapacity)
{
    const int64_t nCopy = std::min<int64_t>(nCapacity, static_cast<int64_t>(text.size()));
    if (nCopy > 0) std::memcpy(pOutput, text.data(), static_cast<size_t>(nCopy));
    return std::max<int64_t>(nCopy, 0);
}

} // namespace

// ---------------------------------------------------------------- CMimeEncodedWord

void CMimeEncodedWord::SetEncoding(int nEncoding, std::string strCharset)
{
    m_nEncoding = nEncoding;
    m_strCharset = std::move(strCharset);
}

int64_t CMimeEncodedWord::GetEncodedLength() const
{
    std::string out;
    AppendEncodedWords(out, {m_pInput, static_cast<size_t>(m_nInputLength)}, m_strCharset, m_nEncoding);
    return static_cast<int64_t>(out.size());
}

int64_t CMimeEncodedWord::Encode(char* pOutput, int64_t nCapacity)
{
    std::string out;
    AppendEncodedWords(out, {m_pInput, static_cast<size_t>(m_nInputLength)}, m_strCharset, m_nEncoding);
    return CopyOut(out, pOutput, nCapacity);
}

int64_t CMimeEncodedWord::GetDecodedLength() const
{
    std::string out, strCharset;
    int nLetter = 0;
    DecodeWords({m_pInput ? m_pInput : "", static_cast<size_t>(m_nInputLength)}, out, strCharset, nLetter);
    return static_cast<int64_t>(out.size());
}

int64_t CMimeEncodedWord::Decode(char* pOutput, int64_t nCapacity)
{
    std::string out;
    DecodeWords({m_pInput ? m_pInput : "", static_cast<size_t>(m_nInputLength)}, out, m_strCharset, m_nEncoding);
    return CopyOut(out, pOutput, nCapacity);
}

void CMimeEncodedWord::DecodeWords(std::string_view input, std::string& out, std::string& strCharset, int& nLetter)
{
    strCharset.clear();
    nLetter = 0;
    out.clear();
    out.reserve(input.size());
    const char* in = input.data();
    const int64_t n = static_cast<int64_t>(input.size());
    int64_t pos = 0;

    while (pos < n) {
        if (in[pos] == '=' && pos + 1 < n && in[pos + 1] == '?') {
            // "=?" charset "?" letter "?" text ["?="]; the charset's '?' search stops at a NUL
            const int64_t from = pos + 2;
            const void* hit = std::memchr(in + from, '?', static_cast<size_t>(n - from));
            const int64_t q1 = hit ? static_cast<const char*>(hit) - in : n;
            const bool bFramed = q1 + 3 < n && in[q1 + 2] == '?' &&
                                 !std::memchr(in + from, '\0', static_cast<size_t>(q1 - from));
            if (bFramed) {
                const int nWordLetter = ToLowerAscii(in[q1 + 1]);
                const std::string_view charset(in + from, static_cast<size_t>(q1 - from));
                const bool bFirst = strCharset.empty();
                if (bFirst) {
                    strCharset.assign(charset);
                    nLetter = nWordLetter;
                }
                if (nWordLetter == 'b' || nWordLetter == 'q') {
                    const int64_t textStart = q1 + 3;
                    const int64_t textEnd = FindPair(in, textStart, n, "?=");
                    const int64_t nText = textEnd - textStart;
                    const size_t nWordStart = out.size();
                    out.resize(nWordStart + static_cast<size_t>(nText));   // decoding never grows a word's text
                    char* pWord = out.data() + nWordStart;
                    const int64_t nWord =
                        nWordLetter == 'b' ? CMimeCodeBase64::DecodeBytes(in + textStart, nText, pWord, nText, false)
                                           : CMimeCodeQP::DecodeBytes(in + textStart, nText, pWord, nText, true);
                    out.resize(nWordStart + static_cast<size_t>(nWord));
                    if (SettleWordBytes(out, nWordStart, charset) && bFirst) strCharset = kUtf8Label;
                    pos = std::min(n, textEnd + 2);
                    continue;
                }
            }
        }
        // Plain text up to the next "=?" after its first byte. White space alone
        // between two words (a folded line included) is dropped.
        const int64_t next = FindPair(in, pos + 1, n, "=?");
        if (pos != 0 && next < n && IsAllMimeSpace(in, pos, next)) {
            pos = next;
            continue;
        }
        out.append(in + pos, static_cast<size_t>(next - pos));
        pos = next;
    }
}

// ---------------------------------------------------------------- CFieldCodeBase

namespace {

// What every field coder's Decode does: the encoded words of the value, then, with
// bAutoFolding, each CR LF and the white space after it made one space.
void DecodeFieldText(std::string_view value, bool bAutoFolding, std::string& out, std::string& strCharset)
{
    int nLetter = 0;
    CMimeEncodedWord::DecodeWords(value, out, strCharset, nLetter);
    if (!bAutoFolding) return;
    size_t w = 0;
    for (size_t r = 0; r < out.size();) {
        if (out[r] == '\r' && r + 1 < out.size() && out[r + 1] == '\n') {
            r += 2;
            while (r < out.size() && (out[r] == ' ' || out[r] == '\t')) ++r;
            out[w++] = ' ';
        } else {
            out[w++] = out[r++];
        }
    }
    out.resize(w);
}

} // namespace

bool CFieldCodeBase::IsFoldPoint(char) const
{
    return false;
}

int CFieldCodeBase::GetInitialQuote() const
{
    return 0;
}

int64_t CFieldCodeBase::GetDecodedLength() const
{
    std::string out, strCharset;
    DecodeFieldText({m_pInput ? m_pInput : "", static_cast<size_t>(m_nInputLength)}, m_bAutoFolding, out, strCharset);
    return static_cast<int64_t>(out.size());
}

int64_t CFieldCodeBase::Decode(char* pOutput, int64_t nCapacity)
{
    if (!pOutput || nCapacity <= 0) return 0;
    std::string out;
    DecodeFieldText({m_pInput ? m_pInput : "", static_cast<size_t>(m_nInputLength)}, m_bAutoFolding, out, m_strCharset);
    return CopyOut(out, pOutput, nCapacity);
}

void CFieldCodeBase::DecodeValue(std::string_view value, bool bAutoFolding, std::string& strOut,
                                 std::string& strCharset)
{
    DecodeFieldText(value, bAutoFolding, strOut, strCharset);
}

std::string CFieldCodeBase::EncodeToString() const
{
    const std::string_view in(m_pInput ? m_pInput : "", static_cast<size_t>(m_nInputLength));
    const std::string& charset = m_strCharset.empty() ? m_strDefaultCharset : m_strCharset;
    if (charset.empty() && !m_bAutoFolding) return std::string(in);

    std::string out;
    int nQuote = GetInitialQuote();   // the byte that ends the current quoted run; 255 never does
    size_t i = 0;
    while (i < in.size()) {
        const size_t nStart = i;
        const bool bQuoted = nQuote != 0;
        if (bQuoted) {
            while (i < in.size() && (nQuote == 255 || static_cast<unsigned char>(in[i]) != nQuote)) ++i;
            nQuote = 0;
        } else {
            while (i < in.size() && !IsMimeSpace(in[i]) && !IsMimeSpecial(in[i])) ++i;
        }
        const std::string_view run = in.substr(nStart, i - nStart);
        size_t nHigh = 0;
        for (const char c : run)
            if (static_cast<unsigned char>(c) >= 0x80) ++nHigh;
        if (nHigh && !charset.empty()) {
            const size_t n = run.size();
            const size_t nBase64 = (n + 2) / 3 * 4;
            const int nLetter = (nBase64 < n + 2 * nHigh && n < 5 * nHigh) ? 'B' : 'Q';
            AppendEncodedWords(out, run, charset, nLetter);
        } else {
            out += run;
        }
        if (i >= in.size()) break;
        const char cEnd = in[i++];
        out += cEnd;
        if (!bQuoted) {
            if (cEnd == '"') nQuote = '"';
            else if (cEnd == '(') nQuote = ')';
            else if (cEnd == '<') nQuote = '>';
        }
        if (IsFoldPoint(cEnd)) {
            out += "\r\n\t";
            while (i < in.size() && IsMimeSpace(in[i])) ++i;
        }
    }

    if (m_bAutoFolding) {
        // fold lines longer than 76 characters at their last white space
        std::string folded;
        size_t nLineStart = 0;
        size_t nLastSpace = std::string::npos;
        for (const char c : out) {
            if (c == '\r' || c == '\n') {
                folded += c;
                nLineStart = folded.size();
                nLastSpace = std::string::npos;
                continue;
            }
            if (folded.size() - nLineStart >= 76 && nLastSpace != std::string::npos) {
                folded.replace(nLastSpace, 1, "\r\n\t");
                nLineStart = nLastSpace + 2;
                nLastSpace = std::string::npos;
            }
            if ((c == ' ' || c == '\t') && folded.size() > nLineStart + 1) nLastSpace = folded.size();
            folded += c;
        }
        out = std::move(folded);
    }
    return out;
}

int64_t CFieldCodeBase::GetEncodedLength() const
{
    return static_cast<int64_t>(EncodeToString().size());
}

int64_t CFieldCodeBase::Encode(char* pOutput, int64_t nCapacity)
{
    return CopyOut(EncodeToString(), pOutput, nCapacity);
}
