#include "mime_body.h"
