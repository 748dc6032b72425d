// Security descriptors as the stand-in keeps them.
#pragma once

#include <windows.h>

#include <vector>

using Descriptor = std::vector<BYTE>;  // self-relative

// The parts that si names from one descriptor, and the rest from another if there is one.
Descriptor Combine(SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psdNamed, PSECURITY_DESCRIPTOR psdRest);
