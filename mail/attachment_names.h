#pragma once
// The name a message gives one of its parts.

#include <string>

class CMimeBody;

// The attachment name of a part (Content-Type name, else Content-Disposition
// filename, RFC 2231 forms included), unfolded and decoded as its charset says, with
// every NUL it holds kept as U+0000 (MakeSafeFileName then shows it) rather than
// ending the name there. A name written as a path ("C:\TEMP\a.png", "dir/a.png")
// gives its last component ("a.png"); one that ends in "/" or "\" gives "".
[[nodiscard]] std::u16string DecodeAttachmentName(const CMimeBody& part);
