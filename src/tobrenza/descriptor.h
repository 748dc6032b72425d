// Security descriptors on the pipe. The system's functions follow a descriptor's offsets and sizes wherever
// they lead, so one from a peer reaches them only through ReadDescriptor.
#pragma once

#include "classlib/byteview.h"

using SelfRelativeDescriptor = std::vector<BYTE>;

// A copy, if the bytes are a self-relative descriptor whose every SID, ACL and entry lies inside them.
std::optional<SelfRelativeDescriptor> ReadDescriptor(CByteView bytes);

// For a descriptor of this process, in either form.
SelfRelativeDescriptor ToSelfRelative(PSECURITY_DESCRIPTOR psd);
