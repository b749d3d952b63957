// Header fields and header blocks of a message or body part. All text here is
// byte text: values are the field bytes after encoded-word decoding, not
// unfolded (a folded value keeps its CR LF and the continuation's white space).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum MediaType {
    MediaText = 0,
    MediaImage,
    MediaAudio,
    MediaVideo,
    MediaApplication,
    MediaMultipart,
    MediaMessage,
    MediaUnknown
};

class CMimeHeaderField {
public:
    // Parses one field at pData, never reading at or past pData + nLength.
    // Returns the bytes consumed including the field's final CR LF, or 0 when
    // the data ends before that CR LF (or white-space lines before the field
    // run into a blank line or the end). The field is emptied first.
    int64_t Load(const char* pData, int64_t nLength);

    const std::string& GetFieldName() const { return m_strName; }
    const std::string& GetValue() const { return m_strValue; }     // c_str() is NUL-terminated
    const std::string& GetCharset() const { return m_strCharset; } // first encoded word's charset, or empty

    // The value before its first ';' with trailing white space removed; the
    // whole value unchanged when it holds no ';'.
    void GetPlainValue(std::string& strOut) const;
    std::string_view GetPlainValue() const;
    // The span of a parameter's value inside GetValue() (quotes included);
    // false when absent. Only parameters after the first ';' are seen.
    bool FindParameter(std::string_view name, int& nPos, int& nSize) const;
    bool FindParameter(std::string_view name, int64_t& nPos, int64_t& nSize) const;
    // The parameter's value without its surrounding quotes; strOut is emptied and
    // false returned when absent. An unclosed quote gives an empty value.
    bool GetParameter(std::string_view name, std::string& strOut) const;

    void Clear();

    // Storing: name, ": ", the value encoded by the field coder of its name with
    // the field's charset, CR LF. Store writes nothing and returns 0 when the
    // name plus 4 bytes does not fit.
    int64_t GetStoreLength() const;
    int64_t Store(char* pBuffer, int64_t nCapacity) const;

    void SetFieldName(std::string strName) { m_strName = std::move(strName); }
    void SetValue(std::string strValue) { m_strValue = std::move(strValue); }
    void SetCharset(std::string strCharset) { m_strCharset = std::move(strCharset); }

private:
    std::string m_strName;
    std::string m_strValue;
    std::string m_strCharset;
};

// An ordered list of fields, in input order; fields of the same name are kept apart.
class CMimeHeader {
public:
    CMimeHeader() = default;
    CMimeHeader(const CMimeHeader&) = default;
    CMimeHeader& operator=(const CMimeHeader&) = default;
    CMimeHeader(CMimeHeader&&) = default;
    CMimeHeader& operator=(CMimeHeader&&) = default;
    virtual ~CMimeHeader();

    virtual void Clear();
    virtual int64_t GetStoreLength() const;
    virtual int64_t Store(char* pBuffer, int64_t nCapacity) const;   // 0 when a field does not fit
    // Appends the fields of the header block at pData (the list is not cleared).
    // Returns the offset after the block's blank line; the offset of a NUL byte
    // or of the data's end when the block ends there; 0 when a field cannot be
    // parsed (the fields before it stay).
    virtual int64_t Load(const char* pData, int64_t nLength);

    const std::vector<CMimeHeaderField>& GetFields() const { return m_Fields; }
    std::vector<CMimeHeaderField>& GetFields() { return m_Fields; }

    // The first field whose whole name equals name, ASCII case ignored; null when none.
    const CMimeHeaderField* FindField(std::string_view name) const;
    // That field's NUL-terminated value (valid while the header is unchanged), or
    // null when absent; *pnLength receives the value's length.
    const char* GetFieldValue(std::string_view name, int64_t* pnLength = nullptr) const;
    // GetParameter on the first field of that name; empty when either is absent.
    std::string GetFieldParameter(std::string_view field, std::string_view param) const;

    const char* GetContentType() const { return GetFieldValue("Content-Type"); }
    const char* GetTransferEncoding() const { return GetFieldValue("Content-Transfer-Encoding"); }
    std::string GetBoundary() const;   // Content-Type boundary
    std::string GetName() const;       // Content-Type name (plain form only)
    std::string GetFilename() const;   // Content-Disposition filename (plain form only)

    // Content-Type's beginning (white space at its start ignored) matched as a
    // prefix against the media words; "text" when there is no Content-Type.
    MediaType GetMediaType() const;
    // The trimmed Content-Type value before its first '/'; "text" when absent.
    std::string GetMainType() const;

    // The name a part is attached under: Content-Type name, else Content-Disposition
    // filename; each in plain form, else in RFC 2231 form (name*=charset'lang'%XX,
    // or the sections name*0*= / name*1= ...) percent-decoded. Empty when none.
    // *pCharset receives the RFC 2231 charset, or for a plain name the charset of
    // the field's first encoded word (empty when none). In a quoted plain name only
    // a backslash before '"' or another backslash escapes: a Windows path written
    // unescaped ("C:\TEMP\a.png") keeps its backslashes.
    std::string GetAttachmentName(std::string* pCharset = nullptr) const;
    // True when the first Content-Disposition's plain value is "attachment"
    // (ASCII case and white space at both ends ignored).
    bool HasAttachmentDisposition() const;

protected:
    std::vector<CMimeHeaderField> m_Fields;
};
