#include "tests/support/files.h"

#include <algorithm>

#include "classlib/autoclose.h"
#include "tests/support/wait.h"

namespace {

std::wstring HostPath(const std::wstring& strFolder, const std::wstring& strFile) {
    std::wstring strPath = L"Z:" + strFolder + L'/' + strFile;
    std::ranges::replace(strPath, L'/', L'\\');
    return strPath;
}

}  // namespace

std::wstring ProductPath(const std::wstring& strFile) {
    return HostPath(PRODUCT_DIR, strFile);
}

std::wstring StandinPath(const std::wstring& strFile) {
    return HostPath(STANDIN_DIR, strFile);
}

std::wstring BuildPath(const std::wstring& strFile) {
    return HostPath(BUILD_DIR, strFile);
}

std::wstring CopyToFolder(const std::wstring& strPath, const std::wstring& strFolder) {
    std::wstring strCopy = strFolder + strPath.substr(strPath.rfind(L'\\'));
    CreateDirectoryW(strFolder.c_str(), nullptr);
    Ensure(CopyFileW(strPath.c_str(), strCopy.c_str(), FALSE), L"copy " + strPath);
    return strCopy;
}

std::vector<BYTE> ReadWholeFile(const std::wstring& strPath) {
    CAutoFile hFile(CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    Ensure(hFile.IsValid(), L"open " + strPath);
    std::vector<BYTE> contents(GetFileSize(hFile, nullptr));
    DWORD cb;
    Ensure(ReadFile(hFile, contents.data(), contents.size(), &cb, nullptr), L"read " + strPath);
    contents.resize(cb);
    return contents;
}

void WriteWholeFile(const std::wstring& strPath, CByteView contents) {
    CAutoFile hFile(CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD cb;
    Ensure(hFile.IsValid() && WriteFile(hFile, contents.Data(), contents.Size(), &cb, nullptr),
           L"write " + strPath);
}
