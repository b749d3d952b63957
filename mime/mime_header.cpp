#include "mime_header.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "mime_char.h"
#include "mime_coder_registry.h"
#include "mime_field_code.h"

namespace {

// One parameter seen by the scan of a field value: where its name starts, where
// its '=' stands and the span of its value (quotes included), all offsets into the value.
struct CParameterSpan {
    size_t nNameStart;
    size_t nEquals;
    size_t nValueStart;
    size_t nValueSize;
};

// The closing quote of a quoted string that opens at nOpen, passing over quoted-pairs
// (a backslash and the byte after it, RFC 2045/5322); npos when it is not closed.
size_t FindClosingQuote(std::string_view value, size_t nOpen)
{
    for (size_t i = nOpen + 1; i < value.size(); ++i) {
        if (value[i] == '\\')
            ++i;
        else if (value[i] == '"')
            return i;
    }
    return std::string_view::npos;
}

// Walks the parameters after the first ';' of a value. A NUL byte (which only an
// encoded word can put there) is a byte of the value like any other, so a name that
// holds one is not cut at it. fn returns true to stop.
template <class Fn>
bool ForEachParameter(std::string_view value, Fn&& fn)
{
    const char* s = value.data();
    const size_t n = value.size();
    const void* semi = std::memchr(s, ';', n);
    if (!semi) return false;
    size_t p = static_cast<size_t>(static_cast<const char*>(semi) - s);
    for (;;) {
        while (p < n && (IsMimeSpace(s[p]) || s[p] == ';')) ++p;
        const size_t nNameStart = p;
        const void* eq = std::memchr(s + p, '=', n - p);
        if (!eq) return false;
        const size_t nEquals = static_cast<size_t>(static_cast<const char*>(eq) - s);
        p = nEquals + 1;
        while (p < n && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\n')) ++p;
        const size_t nValueStart = p;
        size_t nValueEnd = p;
        const size_t nClose = (p < n && s[p] == '"') ? FindClosingQuote(value, p) : std::string_view::npos;
        if (nClose != std::string_view::npos) {
            nValueEnd = nClose + 1;
        } else {
            // an unclosed quote is not a token byte, so its span is empty
            while (nValueEnd < n && (s[nValueEnd] == '.' || IsMimeToken(s[nValueEnd]))) ++nValueEnd;
        }
        if (fn(CParameterSpan{nNameStart, nEquals, nValueStart, nValueEnd - nValueStart})) return true;
        p = nValueEnd;
    }
}

bool FindParameterSpan(std::string_view value, std::string_view name, size_t& nPos, size_t& nSize)
{
    const size_t n = value.size();
    return ForEachParameter(value, [&](const CParameterSpan& span) {
        const size_t nAfter = span.nNameStart + name.size();
        if (nAfter >= n) return false;
        if (!EqualsNoCase(value.substr(span.nNameStart, name.size()), name)) return false;
        if (!IsMimeSpace(value[nAfter]) && value[nAfter] != '=') return false;
        nPos = span.nValueStart;
        nSize = span.nValueSize;
        return true;
    });
}

// Which backslashes of a quoted string open a quoted-pair.
enum class EQuotedPairs {
    Any,               // every backslash, as RFC 5322 writes them
    QuoteOrBackslash,  // only one before '"' or '\\'; any other stays a byte of the value
};

// A parameter's value from its span: a quoted string without its quotes and with each
// quoted-pair read as the byte it stands for ("x\"y" gives x"y).
std::string Unquote(std::string_view span, EQuotedPairs pairs = EQuotedPairs::Any)
{
    if (span.empty() || span.front() != '"') return std::string(span);
    span.remove_prefix(1);
    if (!span.empty() && span.back() == '"') span.remove_suffix(1);
    std::string out;
    out.reserve(span.size());
    for (size_t i = 0; i < span.size(); ++i) {
        if (span[i] == '\\' && i + 1 < span.size()
            && (pairs == EQuotedPairs::Any || span[i + 1] == '"' || span[i + 1] == '\\'))
            ++i;
        out += span[i];
    }
    return out;
}

// A file name parameter in plain form. Mail clients on Windows write the path they
// attached from without escaping its backslashes (name="C:\TEMP\a.png"): read as
// quoted-pairs they would vanish and glue the path's parts into one name, so only an
// escaped quote or backslash is unescaped.
bool GetFileNameParameter(const CMimeHeaderField& field, std::string_view name, std::string& strOut)
{
    size_t pos = 0, size = 0;
    if (!FindParameterSpan(field.GetValue(), name, pos, size)) return false;
    strOut = Unquote(std::string_view(field.GetValue()).substr(pos, size), EQuotedPairs::QuoteOrBackslash);
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void AppendPercentDecoded(std::string& out, std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
}

// Splits "charset'language'text" of an RFC 2231 extended value; without both
// apostrophes the whole value is text.
std::string_view SplitExtendedValue(std::string_view value, std::string* pCharset)
{
    const size_t a1 = value.find('\'');
    const size_t a2 = a1 == std::string_view::npos ? a1 : value.find('\'', a1 + 1);
    if (a2 == std::string_view::npos) return value;
    if (pCharset) pCharset->assign(value.substr(0, a1));
    return value.substr(a2 + 1);
}

// The RFC 2231 form of a parameter: "name*=" whole, else the sections "name*0",
// "name*1"... (each with a trailing '*' when percent-encoded) joined from 0 up to
// the first missing one. Empty when neither form is present.
std::string ReadExtendedParameter(std::string_view value, std::string_view name, std::string* pCharset)
{
    struct CSection {
        unsigned nIndex;
        size_t nOrder;  // place in the field, so that of repeated sections the first one counts
        bool bEncoded;
        std::string text;
    };
    std::vector<CSection> sections;
    std::string whole;
    bool bWhole = false;
    ForEachParameter(value, [&](const CParameterSpan& span) {
        const std::string_view key = TrimMimeSpace(value.substr(span.nNameStart, span.nEquals - span.nNameStart));
        if (key.size() <= name.size() || key[name.size()] != '*' || !StartsWithNoCase(key, name)) return false;
        std::string text = Unquote(value.substr(span.nValueStart, span.nValueSize));
        std::string_view rest = key.substr(name.size() + 1);
        if (rest.empty()) {
            whole = std::move(text);
            bWhole = true;
            return true;
        }
        const bool bEncoded = rest.back() == '*';
        if (bEncoded) rest.remove_suffix(1);
        if (rest.empty() || rest.size() > 6) return false;
        unsigned nIndex = 0;
        for (const char c : rest) {
            if (c < '0' || c > '9') return false;
            nIndex = nIndex * 10 + static_cast<unsigned>(c - '0');
        }
        sections.push_back(CSection{nIndex, sections.size(), bEncoded, std::move(text)});
        return false;
    });

    std::string out;
    if (bWhole) {
        AppendPercentDecoded(out, SplitExtendedValue(whole, pCharset));
        return out;
    }
    // std::sort with the field order as the tie-break rather than std::stable_sort,
    // whose temporary buffer the address sanitizer of GCC 12 reports as freed wrongly
    std::sort(sections.begin(), sections.end(), [](const CSection& a, const CSection& b) {
        return a.nIndex != b.nIndex ? a.nIndex < b.nIndex : a.nOrder < b.nOrder;
    });
    unsigned nNext = 0;
    for (const CSection& section : sections) {
        if (section.nIndex < nNext) continue;   // a repeated section: the first one counts
        if (section.nIndex > nNext) break;
        std::string_view text = section.text;
        if (section.bEncoded) {
            if (nNext == 0) text = SplitExtendedValue(text, pCharset);
            AppendPercentDecoded(out, text);
        } else {
            out += text;
        }
        ++nNext;
    }
    return out;
}

// A NUL byte written in a field's value is no part of it: senders and gateways leave
// them where a C string ended, and one read as a byte would change what the field
// means ("\0attachment" is no disposition). The value without them, in strStorage
// only when there were any. A NUL that an encoded word stands for is text and stays.
std::string_view DropNulBytes(std::string_view value, std::string& strStorage)
{
    if (std::memchr(value.data(), '\0', value.size()) == nullptr) return value;
    strStorage.reserve(value.size());
    for (const char c : value)
        if (c != '\0') strStorage += c;
    return strStorage;
}

constexpr std::string_view kMediaWords[] = {"text", "image", "audio", "video", "application", "multipart", "message"};

} // namespace

// ---------------------------------------------------------------- CMimeHeaderField

int64_t CMimeHeaderField::Load(const char* pData, int64_t nLength)
{
    Clear();
    if (!pData || nLength <= 0) return 0;
    const char* p = pData;
    const char* const end = pData + nLength;

    // Lines that begin with white space before any field are skipped whole.
    while (p < end && IsMimeSpace(*p)) {
        if (*p == '\r') return 0;
        const char* crlf = FindMimeCrLf(p, end);
        if (!crlf) return 0;
        p = crlf + 2;
    }
    if (p >= end) return 0;

    const char* q = p;
    while (q < end && *q != ':' && *q != '\0' && *q != '\r' && *q != '\n') ++q;
    const char* valueStart = p;   // a line without a colon is all value
    if (q < end && *q == ':') {
        m_strName.assign(p, static_cast<size_t>(q - p));
        valueStart = q + 1;
    }
    while (valueStart < end && (*valueStart == ' ' || *valueStart == '\t' || *valueStart == '\0')) ++valueStart;

    const char* search = valueStart;
    const char* valueEnd;
    for (;;) {
        const char* crlf = FindMimeCrLf(search, end);
        if (!crlf) {
            m_strName.clear();
            return 0;
        }
        search = crlf + 2;
        if (search < end && (*search == ' ' || *search == '\t')) continue;
        valueEnd = crlf;
        break;
    }

    std::string strWithoutNuls;
    const std::string_view value =
        DropNulBytes(std::string_view(valueStart, static_cast<size_t>(valueEnd - valueStart)), strWithoutNuls);
    // The field coders differ only in how they fold when encoding, so no coder is
    // made for the name here: a message has dozens of fields in every part.
    CFieldCodeBase::DecodeValue(value, CMimeCoderRegistry::Instance().GetAutoFolding(), m_strValue, m_strCharset);
    return search - pData;
}

std::string_view CMimeHeaderField::GetPlainValue() const
{
    std::string_view value(m_strValue);
    const size_t semi = value.find(';');
    if (semi == std::string_view::npos) return value;
    value = value.substr(0, semi);
    while (!value.empty() && IsMimeSpace(value.back())) value.remove_suffix(1);
    return value;
}

void CMimeHeaderField::GetPlainValue(std::string& strOut) const
{
    strOut.assign(GetPlainValue());
}

bool CMimeHeaderField::FindParameter(std::string_view name, int64_t& nPos, int64_t& nSize) const
{
    size_t pos = 0, size = 0;
    if (!FindParameterSpan(m_strValue, name, pos, size)) return false;
    nPos = static_cast<int64_t>(pos);
    nSize = static_cast<int64_t>(size);
    return true;
}

bool CMimeHeaderField::FindParameter(std::string_view name, int& nPos, int& nSize) const
{
    int64_t pos = 0, size = 0;
    if (!FindParameter(name, pos, size) || pos + size > INT_MAX) return false;
    nPos = static_cast<int>(pos);
    nSize = static_cast<int>(size);
    return true;
}

bool CMimeHeaderField::GetParameter(std::string_view name, std::string& strOut) const
{
    size_t pos = 0, size = 0;
    if (!FindParameterSpan(m_strValue, name, pos, size)) {
        strOut.clear();
        return false;
    }
    strOut.assign(Unquote(std::string_view(m_strValue).substr(pos, size)));
    return true;
}

void CMimeHeaderField::Clear()
{
    m_strName.clear();
    m_strValue.clear();
    m_strCharset.clear();
}

int64_t CMimeHeaderField::GetStoreLength() const
{
    std::unique_ptr<CFieldCodeBase> pCoder = CMimeCoderRegistry::Instance().CreateFieldCoder(m_strName);
    pCoder->SetCharset(m_strCharset);
    pCoder->SetInput(m_strValue.data(), static_cast<int64_t>(m_strValue.size()), true);
    return static_cast<int64_t>(m_strName.size()) + pCoder->GetOutputLength() + 4;
}

int64_t CMimeHeaderField::Store(char* pBuffer, int64_t nCapacity) const
{
    const int64_t nName = static_cast<int64_t>(m_strName.size());
    if (!pBuffer || nName + 4 > nCapacity) return 0;
    char* p = pBuffer;
    std::memcpy(p, m_strName.data(), m_strName.size());
    p += nName;
    *p++ = ':';
    *p++ = ' ';
    std::unique_ptr<CFieldCodeBase> pCoder = CMimeCoderRegistry::Instance().CreateFieldCoder(m_strName);
    pCoder->SetCharset(m_strCharset);
    pCoder->SetInput(m_strValue.data(), static_cast<int64_t>(m_strValue.size()), true);
    p += pCoder->GetOutput(p, nCapacity - nName - 4);
    *p++ = '\r';
    *p++ = '\n';
    return p - pBuffer;
}

// ---------------------------------------------------------------- CMimeHeader

CMimeHeader::~CMimeHeader() = default;

void CMimeHeader::Clear()
{
    m_Fields.clear();
}

int64_t CMimeHeader::GetStoreLength() const
{
    int64_t nLength = 2;
    for (const CMimeHeaderField& field : m_Fields) nLength += field.GetStoreLength();
    return nLength;
}

int64_t CMimeHeader::Store(char* pBuffer, int64_t nCapacity) const
{
    if (!pBuffer) return 0;
    int64_t nOffset = 0;
    for (const CMimeHeaderField& field : m_Fields) {
        const int64_t n = field.Store(pBuffer + nOffset, nCapacity - nOffset);
        if (n == 0) return 0;
        nOffset += n;
    }
    if (nCapacity - nOffset < 2) return 0;
    pBuffer[nOffset++] = '\r';
    pBuffer[nOffset++] = '\n';
    return nOffset;
}

int64_t CMimeHeader::Load(const char* pData, int64_t nLength)
{
    if (!pData || nLength <= 0) return 0;
    int64_t nOffset = 0;
    for (;;) {
        // The data's end closes the header as a NUL does; a blank line is taken as
        // CR plus one more byte, but never past the end.
        if (nOffset >= nLength || pData[nOffset] == '\0') return nOffset;
        if (pData[nOffset] == '\r') return std::min(nOffset + 2, nLength);
        CMimeHeaderField field;
        const int64_t n = field.Load(pData + nOffset, nLength - nOffset);
        if (n == 0) return 0;
        m_Fields.push_back(std::move(field));
        nOffset += n;
    }
}

const CMimeHeaderField* CMimeHeader::FindField(std::string_view name) const
{
    for (const CMimeHeaderField& field : m_Fields)
        if (EqualsNoCase(field.GetFieldName(), name)) return &field;
    return nullptr;
}

const char* CMimeHeader::GetFieldValue(std::string_view name, int64_t* pnLength) const
{
    const CMimeHeaderField* pField = FindField(name);
    if (!pField) return nullptr;
    if (pnLength) *pnLength = static_cast<int64_t>(pField->GetValue().size());
    return pField->GetValue().c_str();
}

std::string CMimeHeader::GetFieldParameter(std::string_view field, std::string_view param) const
{
    std::string strValue;
    if (const CMimeHeaderField* pField = FindField(field)) (void)pField->GetParameter(param, strValue);
    return strValue;
}

std::string CMimeHeader::GetBoundary() const
{
    return GetFieldParameter("Content-Type", "boundary");
}

std::string CMimeHeader::GetName() const
{
    return GetFieldParameter("Content-Type", "name");
}

std::string CMimeHeader::GetFilename() const
{
    return GetFieldParameter("Content-Disposition", "filename");
}

MediaType CMimeHeader::GetMediaType() const
{
    const CMimeHeaderField* pField = FindField("Content-Type");
    // a value folded onto its own line starts with CR LF: that must not hide the type
    const std::string_view type = pField ? TrimMimeSpace(pField->GetValue()) : std::string_view("text");
    for (size_t i = 0; i < std::size(kMediaWords); ++i)
        if (StartsWithNoCase(type, kMediaWords[i])) return static_cast<MediaType>(i);
    return MediaUnknown;
}

std::string CMimeHeader::GetMainType() const
{
    const CMimeHeaderField* pField = FindField("Content-Type");
    if (!pField) return "text";
    const std::string_view type = TrimMimeSpace(pField->GetValue());
    return std::string(type.substr(0, type.find('/')));
}

std::string CMimeHeader::GetAttachmentName(std::string* pCharset) const
{
    if (pCharset) pCharset->clear();
    for (const auto& [field, param] : {std::pair<std::string_view, std::string_view>{"Content-Type", "name"},
                                       {"Content-Disposition", "filename"}}) {
        const CMimeHeaderField* pField = FindField(field);
        if (!pField) continue;
        std::string strName;
        if (GetFileNameParameter(*pField, param, strName) && !strName.empty()) {
            if (pCharset) *pCharset = pField->GetCharset();
            return strName;
        }
        std::string strCharset;
        strName = ReadExtendedParameter(pField->GetValue(), param, &strCharset);
        if (!strName.empty()) {
            if (pCharset) *pCharset = std::move(strCharset);
            return strName;
        }
    }
    return {};
}

bool CMimeHeader::HasAttachmentDisposition() const
{
    const CMimeHeaderField* pField = FindField("Content-Disposition");
    return pField && EqualsNoCase(TrimMimeSpace(pField->GetPlainValue()), "attachment");
}
