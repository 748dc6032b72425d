// Who may open the robot pipe: everyone to read and write, the service's own account for everything.
#pragma once

#include "tobrenza/descriptor.h"

// On failure the thread's last error says why.
std::optional<SelfRelativeDescriptor> CreatePipeSecurity();
