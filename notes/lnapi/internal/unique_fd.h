#pragma once
// The store's name for an owned file descriptor, closed when it goes out of scope.

#include "platform/file_descriptor.h"

using CUniqueFd = CFileDescriptor;
