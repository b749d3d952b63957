// Transfer coders: the plain copy, quoted-printable and base64.
//
// A coder is given its input with SetInput (not owned: it must outlive the
// conversion), asked for an output bound with GetOutputLength and run once with
// GetOutput into a caller-provided buffer. Decoders never fail: they write what
// the input yields and stop quietly when the output is full. No coder writes
// past the capacity it is given. Lengths are 64-bit throughout.
#pragma once

#include <cstdint>

class CMimeCodeBase {
public:
    virtual ~CMimeCodeBase() = default;

    void SetInput(const char* pInput, int64_t nLength, bool bEncode);
    int64_t GetOutputLength() const;                       // bound of the set direction
    int64_t GetOutput(char* pOutput, int64_t nCapacity);   // bytes written

    virtual int64_t GetEncodedLength() const;              // base: the input length
    virtual int64_t GetDecodedLength() const;              // base: the input length
    virtual int64_t Encode(char* pOutput, int64_t nCapacity);  // base: copies min(capacity, input length)
    virtual int64_t Decode(char* pOutput, int64_t nCapacity);  // base: the same copy

protected:
    const char* m_pInput = nullptr;
    int64_t m_nInputLength = 0;
    bool m_bEncode = false;
};

class CMimeCodeQP : public CMimeCodeBase {
public:
    void SetQuoteLineBreaks(bool bQuote) { m_bQuoteLineBreaks = bQuote; }

    int64_t GetEncodedLength() const override;
    int64_t Encode(char* pOutput, int64_t nCapacity) override;
    int64_t Decode(char* pOutput, int64_t nCapacity) override;

    // The decoding loop itself; bUnderscoreIsSpace gives the "Q" encoded-word
    // flavour, in which an underscore of the text stands for a space.
    static int64_t DecodeBytes(const char* pInput, int64_t nLength, char* pOutput, int64_t nCapacity,
                               bool bUnderscoreIsSpace);

private:
    bool m_bQuoteLineBreaks = false;
};

class CMimeCodeBase64 : public CMimeCodeBase {
public:
    void SetLineBreaks(bool bLineBreaks) { m_bLineBreaks = bLineBreaks; }
    // Body parts skip every byte outside the alphabet (RFC 2045); encoded words
    // stop at the first such byte other than CR and LF. Both end at the padding '='.
    void SetSkipStrayBytes(bool bSkip) { m_bSkipStrayBytes = bSkip; }

    int64_t GetEncodedLength() const override;
    int64_t GetDecodedLength() const override;             // input length * 3 / 4 + 2
    int64_t Encode(char* pOutput, int64_t nCapacity) override;
    int64_t Decode(char* pOutput, int64_t nCapacity) override;

    static int64_t DecodeBytes(const char* pInput, int64_t nLength, char* pOutput, int64_t nCapacity,
                               bool bSkipStrayBytes);
    static int64_t DecodedBound(int64_t nInputLength) { return nInputLength / 4 * 3 + (nInputLength % 4) * 3 / 4 + 2; }

private:
    bool m_bLineBreaks = true;
    bool m_bSkipStrayBytes = true;
};
