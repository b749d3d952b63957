#include "mime_header.h"
