#include "mime_field_code.h"
