/*
 * Encodes and decodes header field values with RFC 2047 encoded words. CMimeEncodedWord::Decode
 * walks a value and turns each "=?charset?B|Q?text?=" word into bytes through the base64 or
 * quoted-printable decoding loops; it copies any other text as it is. DecodeFieldBytes wraps that
 * decoder for every field coder and adds the optional unfolding of CR LF runs.
 * CFieldCodeBase::EncodeToString splits a value into runs and rewrites each run that holds bytes
 * from 0x80 up as encoded words through AppendEncodedWords, then folds long lines. The virtual
 * hooks IsFoldPoint and GetInitialQuote let subclasses choose where to break lines and whether the
 * value starts inside a quoted run.
 */
#include "mime_field_code.h"

#include <algorithm>
#include <cstring>

#include "mime_char.h"

namespace {

// Upper-case digits for the "=XX" escapes of Q words.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Offset of the first occurrence of pair wholly inside [from, n), or n.
int64_t FindPair(const char* p, int64_t from, int64_t n, std::string_view pair)
{
    // A start at or past n finds nothing and gives n, so callers may pass pos + 1 at the end of
    // the input.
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
    // Printable ASCII except '=', '?' and '_', which have roles in the Q syntax; space, control
    // bytes and bytes from 0x7F up are escaped as =XX.
    return (c >= 0x21 && c <= 0x3C) || c == 0x3E || (c >= 0x40 && c <= 0x5E) || (c >= 0x60 && c <= 0x7E);
}

void AppendEncodedWords(std::string& out, std::string_view bytes, std::string_view charset, int nLetter)
{
    // The letter is case-insensitive, and any letter other than 'b' takes the Q path.
    const bool bBase64 = ToLowerAscii(static_cast<char>(nLetter)) == 'b';
    const std::string strOpen = "=?" + std::string(charset) + (bBase64 ? "?B?" : "?Q?");
    // nRoom is how many text characters one word may carry: 68 minus the charset length, never
    // below 4. With "utf-8" it is 63, so a B word carries 63 / 4 * 3 = 45 input bytes, which
    // encode to exactly 60 characters.
    const int64_t nRoom = std::max<int64_t>(4, 68 - static_cast<int64_t>(charset.size()));
    if (bBase64) {
        const size_t nChunk = static_cast<size_t>(nRoom / 4 * 3);
        for (size_t i = 0; i < bytes.size() || i == 0; i += nChunk) {
            // Words are joined by a single space, which Decode drops between words.
            if (i) out += ' ';
            const std::string_view chunk = bytes.substr(i, nChunk);
            CMimeCodeBase64 coder;
            coder.SetLineBreaks(false);
            coder.SetInput(chunk.data(), static_cast<int64_t>(chunk.size()), true);
            std::string text(static_cast<size_t>(coder.GetOutputLength()), '\0');
            // GetOutputLength is only a bound, so the string is cut to the length GetOutput
            // actually wrote.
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
        // A three-character escape is never split: if it doesn't fit, the word is closed and a new
        // one opened, so no word carries more than nRoom text characters.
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
    // A negative capacity copies nothing and returns 0.
    const int64_t nCopy = std::min<int64_t>(nCapacity, static_cast<int64_t>(text.size()));
    if (nCopy > 0) std::memcpy(pOutput, text.data(), static_cast<size_t>(nCopy));
    return std::max<int64_t>(nCopy, 0);
}

} // namespace

// ---------------------------------------------------------------- CMimeEncodedWord

void CMimeEncodedWord::SetEncoding(int nEncoding, std::string strCharset)
{
    // Encode uses these values; Decode overwrites both.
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

int64_t CMimeEncodedWord::Decode(char* pOutput, int64_t nCapacity)
{
    // These are reset so that afterwards they report the first framed word of this input, or stay
    // empty and 0 when there is none.
    m_strCharset.clear();
    m_nEncoding = 0;
    const char* in = m_pInput;
    const int64_t n = m_nInputLength;
    if (!in || !pOutput || n <= 0 || nCapacity <= 0) return 0;
    int64_t pos = 0;
    int64_t out = 0;

    while (pos < n && out < nCapacity) {
        if (in[pos] == '=' && pos + 1 < n && in[pos + 1] == '?') {
            // "=?" charset "?" letter "?" text ["?="]; the charset's '?' search stops at a NUL
            const int64_t from = pos + 2;
            const void* hit = std::memchr(in + from, '?', static_cast<size_t>(n - from));
            const int64_t q1 = hit ? static_cast<const char*>(hit) - in : n;
            // Example: in "=?utf-8?Q?a_b?=", q1 is 7, in[8] is 'Q' and in[9] is '?', so the text
            // starts at 10 and ends before the "?=" at 13, giving "a b".
            const bool bFramed = q1 + 3 < n && in[q1 + 2] == '?' &&
                                 !std::memchr(in + from, '\0', static_cast<size_t>(q1 - from));
            if (bFramed) {
                const int nLetter = ToLowerAscii(in[q1 + 1]);
                // Only the first framed word sets these, even a word whose letter is neither B nor
                // Q.
                if (m_strCharset.empty()) {
                    m_strCharset.assign(in + from, static_cast<size_t>(q1 - from));
                    m_nEncoding = nLetter;
                }
                // For any other letter the word is not decoded: control drops to the plain-text
                // path below, which copies it unchanged, "=?" included.
                if (nLetter == 'b' || nLetter == 'q') {
                    const int64_t textStart = q1 + 3;
                    // A word with no closing "?=" takes the rest of the input as its text, and pos
                    // then becomes n.
                    const int64_t textEnd = FindPair(in, textStart, n, "?=");
                    const int64_t nText = textEnd - textStart;
                    // Each decoding loop gets only the capacity still left; base64 here stops at
                    // the first stray byte, and Q reads '_' as a space.
                    if (nLetter == 'b')
                        out += CMimeCodeBase64::DecodeBytes(in + textStart, nText, pOutput + out, nCapacity - out, false);
                    else
                        out += CMimeCodeQP::DecodeBytes(in + textStart, nText, pOutput + out, nCapacity - out, true);
                    pos = std::min(n, textEnd + 2);
                    continue;
                }
            }
        }
        // Plain text up to the next "=?" after its first byte. White space alone
        // between two words (a folded line included) is dropped.
        const int64_t next = FindPair(in, pos + 1, n, "=?");
        // The pos != 0 test keeps white space at the start of the value. Example: "=?utf-8?Q?x?=
        // =?utf-8?Q?y?=" decodes to "xy".
        if (pos != 0 && next < n && IsAllMimeSpace(in, pos, next)) {
            pos = next;
            continue;
        }
        // Plain text is cut at the capacity, and the loop then ends because out has reached
        // nCapacity.
        const int64_t nCopy = std::min(next - pos, nCapacity - out);
        std::memcpy(pOutput + out, in + pos, static_cast<size_t>(nCopy));
        out += nCopy;
        pos = next;
    }
    return out;
}

// ---------------------------------------------------------------- CFieldCodeBase

namespace {

// What every field coder's Decode does: the encoded words of the value, then, with
// bAutoFolding, each CR LF and the white space after it made one space.
int64_t DecodeFieldBytes(const char* pInput, int64_t nLength, bool bAutoFolding, char* pOutput, int64_t nCapacity,
                         std::string& strCharset)
{
    CMimeEncodedWord word;
    word.SetInput(pInput, nLength, false);
    int64_t nOut;
    // When the bound fits, the decoder writes straight into pOutput; otherwise the full decoding
    // is made in a temporary string and only its first nCapacity bytes are copied.
    if (nCapacity >= word.GetOutputLength()) {
        nOut = word.GetOutput(pOutput, nCapacity);   // decoding never grows the text
    } else {
        std::string temp(static_cast<size_t>(word.GetOutputLength()), '\0');
        temp.resize(static_cast<size_t>(word.GetOutput(temp.data(), static_cast<int64_t>(temp.size()))));
        nOut = CopyOut(temp, pOutput, nCapacity);
    }
    // This is the charset of the first framed word, or empty.
    strCharset = word.GetCharset();
    if (bAutoFolding) {
        // The compaction works in place: w never passes r, because each CR LF and the blanks after
        // it (two bytes or more) become one byte. Example: "a\r\n\t b" becomes "a b". A CR LF with
        // no blank after it still becomes a space, and a lone CR or LF is kept.
        int64_t w = 0;
        for (int64_t r = 0; r < nOut;) {
            if (pOutput[r] == '\r' && r + 1 < nOut && pOutput[r + 1] == '\n') {
                r += 2;
                while (r < nOut && (pOutput[r] == ' ' || pOutput[r] == '\t')) ++r;
                pOutput[w++] = ' ';
            } else {
                pOutput[w++] = pOutput[r++];
            }
        }
        nOut = w;
    }
    return nOut;
}

} // namespace

// The base coder folds nowhere and starts outside any quoted run.
bool CFieldCodeBase::IsFoldPoint(char) const
{
    return false;
}

int CFieldCodeBase::GetInitialQuote() const
{
    return 0;
}

int64_t CFieldCodeBase::Decode(char* pOutput, int64_t nCapacity)
{
    // m_strCharset is overwritten with the decoded charset, which EncodeToString later prefers
    // over the default.
    if (!pOutput || nCapacity <= 0) return 0;
    return DecodeFieldBytes(m_pInput, m_nInputLength, m_bAutoFolding, pOutput, nCapacity, m_strCharset);
}

void CFieldCodeBase::DecodeValue(std::string_view value, bool bAutoFolding, std::string& strOut,
                                 std::string& strCharset)
{
    strCharset.clear();
    strOut.resize(value.size());   // decoding never grows the text
    if (value.empty()) return;
    const int64_t nSize = static_cast<int64_t>(value.size());
    // The string is cut to the bytes actually written, which is shorter again after unfolding.
    strOut.resize(static_cast<size_t>(DecodeFieldBytes(value.data(), nSize, bAutoFolding, strOut.data(), nSize, strCharset)));
}

std::string CFieldCodeBase::EncodeToString() const
{
    const std::string_view in(m_pInput ? m_pInput : "", static_cast<size_t>(m_nInputLength));
    // A charset left by an earlier Decode wins over the default charset.
    const std::string& charset = m_strCharset.empty() ? m_strDefaultCharset : m_strCharset;
    // With no charset and no folding the value comes back unchanged, even when it holds bytes from
    // 0x80 up.
    if (charset.empty() && !m_bAutoFolding) return std::string(in);

    std::string out;
    // A subclass that returns 255 here makes the whole value a single run.
    int nQuote = GetInitialQuote();   // the byte that ends the current quoted run; 255 never does
    size_t i = 0;
    while (i < in.size()) {
        const size_t nStart = i;
        const bool bQuoted = nQuote != 0;
        // A quoted run ends just before its closing byte; that byte is then appended as the
        // delimiter, and the scan goes back to unquoted mode.
        if (bQuoted) {
            while (i < in.size() && (nQuote == 255 || static_cast<unsigned char>(in[i]) != nQuote)) ++i;
            nQuote = 0;
        } else {
            while (i < in.size() && !IsMimeSpace(in[i]) && !IsMimeSpecial(in[i])) ++i;
        }
        // Outside quotes a run stops at white space or a special byte, so it is empty when the
        // scan already sits on one.
        const std::string_view run = in.substr(nStart, i - nStart);
        size_t nHigh = 0;
        for (const char c : run)
            if (static_cast<unsigned char>(c) >= 0x80) ++nHigh;
        if (nHigh && !charset.empty()) {
            const size_t n = run.size();
            const size_t nBase64 = (n + 2) / 3 * 4;
            // B is chosen when base64 is shorter than the Q estimate (n plus two per high byte)
            // and more than a fifth of the run is high bytes. Example: 6 bytes with 3 high give 8
            // against 12, and 6 < 15, so B; 10 bytes with 1 high give 16 against 12, so Q.
            const int nLetter = (nBase64 < n + 2 * nHigh && n < 5 * nHigh) ? 'B' : 'Q';
            AppendEncodedWords(out, run, charset, nLetter);
        } else {
            out += run;
        }
        if (i >= in.size()) break;
        const char cEnd = in[i++];
        out += cEnd;
        // The !bQuoted test stops a closing '"' from opening a new quoted run.
        if (!bQuoted) {
            if (cEnd == '"') nQuote = '"';
            else if (cEnd == '(') nQuote = ')';
            else if (cEnd == '<') nQuote = '>';
        }
        // After a fold point the line breaks with CR LF TAB, and the white space that followed is
        // dropped because the TAB takes its place.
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
                // A CR or LF resets the count, so lines already broken at fold points are measured
                // from their new start.
                nLineStart = folded.size();
                nLastSpace = std::string::npos;
                continue;
            }
            // Once a line reaches 76 characters and has a blank, that blank becomes CR LF TAB, and
            // the new line counts from the TAB; a line with no blank stays long.
            if (folded.size() - nLineStart >= 76 && nLastSpace != std::string::npos) {
                folded.replace(nLastSpace, 1, "\r\n\t");
                nLineStart = nLastSpace + 2;
                nLastSpace = std::string::npos;
            }
            // A blank in the first two positions of a line is never chosen, so the leading TAB of
            // a continuation line is not folded again.
            if ((c == ' ' || c == '\t') && folded.size() > nLineStart + 1) nLastSpace = folded.size();
            folded += c;
        }
        out = std::move(folded);
    }
    return out;
}

int64_t CFieldCodeBase::GetEncodedLength() const
{
    // The full encoding is built only to measure it.
    return static_cast<int64_t>(EncodeToString().size());
}

int64_t CFieldCodeBase::Encode(char* pOutput, int64_t nCapacity)
{
    // The encoding is rebuilt here, so calling GetEncodedLength first does the same work twice;
    // the output is cut at nCapacity.
    return CopyOut(EncodeToString(), pOutput, nCapacity);
}
