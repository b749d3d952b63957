#include "mime_code.h"
