/*
 * Builds read options from the environment's ANSI code page; MaxFileSize keeps its default.
 */
#include "mail/mail_read_options.h"

CMailReadOptions MakeMailReadOptionsFromEnvironment()
{
    return CMailReadOptions{CAnsiCodePage::FromEnvironment()};
}
