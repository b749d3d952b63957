// Header-field coders: RFC 2047 encoded words and the field coders that apply
// them to a whole field value. Decoding is the same for every field coder;
// the subclasses differ only in how they cut a value when encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mime_code.h"

// Decodes "=?charset?b|q?text?=" words; records the charset and letter of the
// first encoded word seen (later words do not change them). Each word is decoded
// on its own: its bytes stay in its charset, except that a word in a wide charset
// (UTF-16, UTF-32) is made UTF-8 (and "UTF-8" is recorded when it is the first),
// and a NUL byte never ends up in the value (U+FFFD in a UTF-8 or wide word,
// dropped in others), so that no word changes how the text after it reads.
class CMimeEncodedWord : public CMimeCodeBase {
public:
    void SetEncoding(int nEncoding, std::string strCharset);   // for encoding: 'b'/'B' or 'q'/'Q'
    int GetEncoding() const { return m_nEncoding; }
    const std::string& GetCharset() const { return m_strCharset; }

    int64_t GetEncodedLength() const override;
    int64_t GetDecodedLength() const override;   // exact: a wide word may grow as UTF-8
    int64_t Encode(char* pOutput, int64_t nCapacity) override;
    int64_t Decode(char* pOutput, int64_t nCapacity) override;

    // The decoding itself, into out (replaced); strCharset and nLetter receive the
    // first word's charset and letter, or are emptied.
    static void DecodeWords(std::string_view input, std::string& out, std::string& strCharset, int& nLetter);

private:
    int m_nEncoding = 0;
    std::string m_strCharset;
};

class CFieldCodeBase : public CMimeCodeBase {
public:
    void SetCharset(std::string strCharset) { m_strCharset = std::move(strCharset); }
    const std::string& GetCharset() const { return m_strCharset; }   // after decoding: the first word's charset

    // The registry's settings, handed to every coder it makes.
    void SetAutoFolding(bool bAutoFolding) { m_bAutoFolding = bAutoFolding; }
    void SetDefaultCharset(std::string strCharset) { m_strDefaultCharset = std::move(strCharset); }

    int64_t GetEncodedLength() const override;
    int64_t GetDecodedLength() const override;   // exact
    int64_t Encode(char* pOutput, int64_t nCapacity) override;
    int64_t Decode(char* pOutput, int64_t nCapacity) override;

    // Decode of a whole value into strOut, without a coder: decoding is the same
    // for every field coder. strCharset receives the first encoded word's charset.
    static void DecodeValue(std::string_view value, bool bAutoFolding, std::string& strOut, std::string& strCharset);

    virtual bool IsFoldPoint(char c) const;   // base: never
    virtual int GetInitialQuote() const;      // base: 0 (outside quotes)

private:
    std::string EncodeToString() const;

    std::string m_strCharset;
    std::string m_strDefaultCharset;
    bool m_bAutoFolding = false;
};

// Unstructured texts (Subject, Comments, Content-Description): one run, never closes.
class CFieldCodeText : public CFieldCodeBase {
public:
    int GetInitialQuote() const override { return 255; }
};

// Address lists: folds after ',' and ':'.
class CFieldCodeAddress : public CFieldCodeBase {
public:
    bool IsFoldPoint(char c) const override { return c == ',' || c == ':'; }
};

// Fields with parameters (Content-Type, Content-Disposition): folds after ';'.
class CFieldCodeParameter : public CFieldCodeBase {
public:
    bool IsFoldPoint(char c) const override { return c == ';'; }
};
