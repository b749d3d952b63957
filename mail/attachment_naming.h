#pragma once
// The names attachments are stored under in a Notes document.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CMailAttachment;

// The name as a file name any system can hold, every replacement visible:
// - line feed, carriage return, "/", ":", "*", "?", "<", ">", "|" and "\" become a blank;
// - every other control character (NUL, tab, escape, bell, ...) becomes its symbol
//   from the Control Pictures block (U+2400 + its code: tab is U+2409), DEL U+2421;
// - a double quote becomes U+FF02 FULLWIDTH QUOTATION MARK;
// - the noncharacters U+FFFE and U+FFFF become "_";
// - dots and blanks at the end, which other systems drop, become "_".
// Everything else stays: a leading dot, characters outside ASCII, C1 controls.
[[nodiscard]] std::u16string MakeSafeFileName(std::u16string_view strName);

// The longest stored attachment name, in bytes of its UTF-8 form (a file name's
// limit on Linux file systems).
inline constexpr int64_t kMaxAttachmentNameBytes = 255;

// The extension of the fallback name for a media type ("type/subtype", any case;
// parameters after ";" and blanks around are ignored): ".eml" for message/rfc822,
// ".txt" for text/plain and for an empty type (a part without Content-Type is
// text/plain), ".jpg" for image/jpeg and so on through a small table; for another
// type "." + its subtype when that is 1 to 5 letters or digits ("image/webp" ->
// ".webp"), else ".bin".
[[nodiscard]] std::u16string GetMediaTypeExtension(std::string_view strMediaType);

// The name an attachment is stored under. strName is its name from the message
// (decoded; may be empty) and strMediaType its declared type; nAttachmentNumber
// counts the document's attachments from 1 (every attachment, named or not).
// Gives MakeSafeFileName(strName), unless the name is empty or nothing but dots and
// blanks once made safe (".", "..", "/"), or longer than kMaxAttachmentNameBytes in
// UTF-8; then "attachment-N" + the extension of the media type ("attachment-3.eml").
[[nodiscard]] std::u16string MakeAttachmentName(std::u16string_view strName, std::string_view strMediaType,
                                                int64_t nAttachmentNumber);

// The names the attachments of a message (CMailParts::Attachments, in part order) are
// stored under: MakeAttachmentName of each, numbered from 1.
[[nodiscard]] std::vector<std::u16string> MakeAttachmentNames(const std::vector<CMailAttachment>& vecAttachments);
