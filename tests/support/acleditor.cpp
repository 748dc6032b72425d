#include "tests/support/acleditor.h"

#include <span>

#include "classlib/registry.h"
#include "classlib/text.h"
#include "tests/support/keys.h"

void ScriptAclEditor(SECURITY_INFORMATION siApply, PCWSTR pszApply, SECURITY_INFORMATION siRead) {
    EditorScript script{siRead, siApply, L""};
    lstrcpynW(script.szApply, pszApply, std::size(script.szApply));

    CAutoRegKey hkey = CreateTestKey(HKEY_LOCAL_MACHINE, STANDIN_KEY);
    RegDeleteValueW(hkey, EDITOR_RECORD_VALUE);
    RegSetValueExW(hkey, EDITOR_SCRIPT_VALUE, 0, REG_BINARY, reinterpret_cast<BYTE*>(&script), sizeof script);
}

EditorRecord WaitForAclEditor() {
    CAutoRegKey hkey = CreateTestKey(HKEY_LOCAL_MACHINE, STANDIN_KEY);
    RegistryValue value;
    WaitUntil(L"the access-control editor has run",
              [&] { return QueryRegistryValue(hkey, EDITOR_RECORD_VALUE, value) == NO_ERROR; });
    return CByteView(value.data).Read<EditorRecord>().value();
}

Strings ListRights(const EditorRecord& record) {
    Strings rights;
    for (const EditorRecord::Row& row : std::span(record.aRights, record.nRights))
        rights.push_back(FormatText(L"%s=%X", row.szName, row.dwMask));
    return rights;
}
