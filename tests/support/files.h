// Where the built files are, and files that a test makes for itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/byteview.h"

// A file of the product, as it ships for the target under test.
std::wstring ProductPath(const std::wstring& strFile);

// The same objects linked over the stand-in.
std::wstring StandinPath(const std::wstring& strFile);

// A file below the target's build folder; the test tools are in "bin".
std::wstring BuildPath(const std::wstring& strFile);

// Copies a file into a folder, which is created, and returns the copy's path.
std::wstring CopyToFolder(const std::wstring& strPath, const std::wstring& strFolder);

std::vector<BYTE> ReadWholeFile(const std::wstring& strPath);
void WriteWholeFile(const std::wstring& strPath, CByteView contents);
