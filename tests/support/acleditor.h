// Plays the user of the access-control editor, for a program that runs over the stand-in.
#pragma once

#include "standin/aclscript.h"
#include "tests/support/window.h"

// The next editor to open reads these parts and then, unless siApply is 0, applies a descriptor such as
// "D:(A;;0x1;;;WD)", and closes.
void ScriptAclEditor(SECURITY_INFORMATION siApply = 0, PCWSTR pszApply = L"",
                     SECURITY_INFORMATION siRead = DACL_SECURITY_INFORMATION);

// Waits for that editor to close and returns what it saw.
EditorRecord WaitForAclEditor();

// The rights that it offered, each as "name=mask" with the mask in hexadecimal: "Delete=10000".
Strings ListRights(const EditorRecord& record);
