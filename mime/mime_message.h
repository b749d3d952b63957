// A whole message: a body part with named-field shortcuts.
#pragma once

#include "mime_body.h"

class CMimeMessage : public CMimeBody {
public:
    ~CMimeMessage() override;

    // The decoded value of the first field of that name (ASCII case ignored),
    // or null when absent. The Date is returned as written.
    const char* GetFrom() const { return GetFieldValue("From"); }
    const char* GetTo() const { return GetFieldValue("To"); }
    const char* GetCc() const { return GetFieldValue("CC"); }
    const char* GetBcc() const { return GetFieldValue("BCC"); }
    const char* GetSubject() const { return GetFieldValue("Subject"); }
    const char* GetDate() const { return GetFieldValue("Date"); }
};
