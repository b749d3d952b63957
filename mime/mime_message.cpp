/*
 * Calls Clear on the message as it is destroyed.
 */
#include "mime_message.h"

CMimeMessage::~CMimeMessage()
{
    Clear();
}
