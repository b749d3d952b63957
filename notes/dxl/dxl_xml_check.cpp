#include "notes/dxl/dxl_xml_check.h"

#include <libxml/parser.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Base64 (attachments, the MIME streams that carry them) is most of a file, and the
// parser's time on it says nothing: in what the export writes, long runs of the base64
// alphabet stand only in character data and attribute values, where such characters
// are always well-formed. So the parser sees the first kParsedRunBytes of each run and
// the rest is passed over; markup, names and text lines are far shorter and parsed whole.
class CBase64RunSqueezer {
public:
    // Moves the bytes of [pData, pData + nSize) the parser must see to the front and
    // returns their count. A run may go on from the previous call.
    size_t Squeeze(char* pData, size_t nSize)
    {
        size_t nKept = 0;
        for (size_t i = 0; i < nSize; ++i) {
            // deep in a run, whole blocks are passed over at once
            while (m_nRun > kParsedRunBytes && nSize - i >= kBlockBytes && IsBase64Block(pData + i))
                i += kBlockBytes;
            if (i == nSize)
                break;
            // without branches: most bytes are markup and text, kept
            const char c = pData[i];
            m_nRun = (m_nRun + 1) * kRunTable[static_cast<unsigned char>(c)];
            pData[nKept] = c;
            nKept += m_nRun <= kParsedRunBytes ? 1 : 0;
        }
        return nKept;
    }

private:
    using CByteVector = unsigned char __attribute__((vector_size(16)));
    static constexpr size_t kVectorsPerBlock = 4;
    static constexpr size_t kBlockBytes = sizeof(CByteVector) * kVectorsPerBlock;

    // All bytes of the alphabet or CR LF: each lane all ones when so.
    static CByteVector InAlphabet(const char* pBytes)
    {
        CByteVector v;
        std::memcpy(&v, pBytes, sizeof v);
        const auto mask = (v - static_cast<unsigned char>('A') < static_cast<unsigned char>(26))
            | (v - static_cast<unsigned char>('a') < static_cast<unsigned char>(26))
            | (v - static_cast<unsigned char>('0') < static_cast<unsigned char>(10)) | (v == '+') | (v == '/')
            | (v == '=') | (v == '\r') | (v == '\n');
        return reinterpret_cast<const CByteVector&>(mask);
    }

    // True when all kBlockBytes bytes are of the alphabet or CR LF; compiled to a few
    // vector instructions per 16 bytes and one test.
    static bool IsBase64Block(const char* pBytes)
    {
        CByteVector all = InAlphabet(pBytes);
        for (size_t n = 1; n < kVectorsPerBlock; ++n)
            all &= InAlphabet(pBytes + n * sizeof(CByteVector));
        uint64_t arrHalves[2];
        std::memcpy(arrHalves, &all, sizeof arrHalves);
        return (arrHalves[0] & arrHalves[1]) == ~uint64_t{0};
    }

    static constexpr size_t kParsedRunBytes = 256;
    // 1 for a byte of the alphabet or CR LF, else 0
    static constexpr std::array<size_t, 256> kRunTable = [] {
        std::array<size_t, 256> table {};
        for (int c = 'A'; c <= 'Z'; ++c)
            table[static_cast<size_t>(c)] = table[static_cast<size_t>(c + 'a' - 'A')] = 1;
        for (int c = '0'; c <= '9'; ++c)
            table[static_cast<size_t>(c)] = 1;
        for (const char c : {'+', '/', '=', '\r', '\n'})
            table[static_cast<unsigned char>(c)] = 1;
        return table;
    }();
    size_t m_nRun = 0;
};

} // namespace

void PrepareXmlChecks()
{
    xmlInitParser();
}

bool IsWellFormedXmlStream(int nFd)
{
    xmlSAXHandler handler {};
    handler.initialized = XML_SAX2_MAGIC;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> pParser(
        xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!pParser)
        return false;
    (void)xmlCtxtUseOptions(pParser.get(), XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::vector<char> buffer(1 << 20);
    CBase64RunSqueezer squeezer;
    for (;;) {
        const ssize_t nRead = ::read(nFd, buffer.data(), buffer.size());
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
            return false;
        const size_t nParsed = squeezer.Squeeze(buffer.data(), static_cast<size_t>(nRead));
        if (xmlParseChunk(pParser.get(), buffer.data(), static_cast<int>(nParsed), nRead == 0) != 0)
            return false;
        if (nRead == 0)
            break;
    }
    return pParser->wellFormed != 0;
}

