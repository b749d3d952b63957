#include "mime_coder_registry.h"
