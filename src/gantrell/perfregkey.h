// A registry key of the counter registration. Each function returns a Win32 error code.
#pragma once

#include <string>

#include "classlib/autoclose.h"

class CPerfRegKey {
public:
    enum Mode { CREATE_OR_OPEN, READ_ONLY };

    DWORD Open(Mode mode, HKEY hkeyRoot, const std::wstring& strSubkey);
    void Close() { m_hkey.Close(); }
    operator HKEY() const { return m_hkey; }

    // A missing value is no error, and leaves dwValue as it is.
    DWORD GetDWORD(PCWSTR pszName, DWORD& dwValue) const;

    DWORD SetDWORD(PCWSTR pszName, DWORD dwValue) const;
    DWORD SetSZ(PCWSTR pszName, PCWSTR pszText) const;

    // Each string of the list carries its NUL; the one that ends the list is added.
    DWORD SetMultiSZ(PCWSTR pszName, const std::wstring& strList) const;

private:
    CAutoRegKey m_hkey;
};

// The subkey of Perflib that holds a language's counter names.
std::wstring GetLanguageKeyName(LANGID idLanguage);
