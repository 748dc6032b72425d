// Asking for changes to a robot's security. The service decides, and its answer comes as a frame of its own.
#pragma once

#include "lunderby/reader.h"
#include "tobrenza/descriptor.h"

// Runs the access-control editor over a descriptor that the service has sent.
void EditRobotSecurity(HWND hwndOwner, CReader& reader, std::wstring strName,
                       SelfRelativeDescriptor descriptor);

void TakeOwnership(CReader& reader, const std::wstring& strName);
