// The access-control editor. Wine's only shows; this one follows a test's script and calls the object as
// Windows' editor does. Without a script the user gets Wine's.
#include <windows.h>

#include <aclui.h>
#include <sddl.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "classlib/autoclose.h"
#include "classlib/registry.h"
#include "standin/aclscript.h"

namespace {

std::optional<EditorScript> TakeScript(HKEY hkey) {
    RegistryValue value;
    if (QueryRegistryValue(hkey, EDITOR_SCRIPT_VALUE, value) != NO_ERROR)
        return std::nullopt;
    RegDeleteValueW(hkey, EDITOR_SCRIPT_VALUE);
    return CByteView(value.data).Read<EditorScript>();
}

template <size_t N>
void CopyText(WCHAR (&sz)[N], PCWSTR psz) {
    lstrcpynW(sz, psz ? psz : L"", N);
}

void RecordRights(ISecurityInformation& object, EditorRecord& record) {
    SI_ACCESS* pRights = nullptr;
    object.GetAccessRights(nullptr, 0, &pRights, &record.nRights, &record.nDefaultRight);
    record.nRights = std::min<ULONG>(record.nRights, std::size(record.aRights));
    for (ULONG n = 0; n < record.nRights; n++) {
        record.aRights[n] = {{}, pRights[n].mask, pRights[n].dwFlags};
        CopyText(record.aRights[n].szName, pRights[n].pszName);
    }

    SI_INHERIT_TYPE* pTypes = nullptr;
    ULONG nTypes = 0;
    if (SUCCEEDED(object.GetInheritTypes(&pTypes, &nTypes)) && nTypes) {
        record.inheritType.dwFlags = pTypes->dwFlags;
        CopyText(record.inheritType.szName, pTypes->pszName);
    }

    auto map = [&](ACCESS_MASK dwMask) {
        UCHAR nAceFlags = 0;
        object.MapGeneric(nullptr, &nAceFlags, &dwMask);
        return dwMask;
    };
    record.mapping = {map(GENERIC_READ), map(GENERIC_WRITE), map(GENERIC_EXECUTE), map(GENERIC_ALL)};
}

void ReadDescriptor(ISecurityInformation& object, SECURITY_INFORMATION si, EditorRecord& record) {
    CAutoLocal<PSECURITY_DESCRIPTOR> psd;
    record.hrRead = object.GetSecurity(si, psd.Receive(), FALSE);
    CAutoLocal<PWSTR> pszText;
    if (SUCCEEDED(record.hrRead) && psd.IsValid() && IsValidSecurityDescriptor(psd) &&
        ConvertSecurityDescriptorToStringSecurityDescriptorW(psd, SDDL_REVISION_1, si, pszText.Receive(),
                                                             nullptr))
        CopyText(record.szDescriptor, pszText);
}

HRESULT Apply(ISecurityInformation& object, const EditorScript& script) {
    CAutoLocal<PSECURITY_DESCRIPTOR> psd;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(script.szApply, SDDL_REVISION_1, psd.Receive(),
                                                              nullptr))
        return HRESULT_FROM_WIN32(GetLastError());
    return object.SetSecurity(script.siApply, psd);
}

EditorRecord RunScript(HWND hwndOwner, ISecurityInformation& object, const EditorScript& script) {
    EditorRecord record{};
    record.hrRead = record.hrApply = E_PENDING;

    CAutoInterface<ISecurityInformation> pHeld;
    SI_OBJECT_INFO info{};
    if (FAILED(object.QueryInterface(IID_ISecurityInformation, reinterpret_cast<void**>(pHeld.Receive()))) ||
        FAILED(object.GetObjectInformation(&info)))
        return record;
    CopyText(record.szObjectName, info.pszObjectName);
    record.dwFlags = info.dwFlags;

    object.PropertySheetPageCallback(nullptr, PSPCB_CREATE, SI_PAGE_PERM);
    object.PropertySheetPageCallback(hwndOwner, PSPCB_SI_INITDIALOG, SI_PAGE_PERM);
    RecordRights(object, record);
    ReadDescriptor(object, script.siRead, record);
    if (script.siApply)
        record.hrApply = Apply(object, script);
    object.PropertySheetPageCallback(nullptr, PSPCB_RELEASE, SI_PAGE_PERM);
    return record;
}

}  // namespace

STANDIN BOOL WINAPI Standin_EditSecurity(HWND hwndOwner, ISecurityInformation* pObject) {
    CAutoRegKey hkey;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, STANDIN_KEY, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, hkey.Receive());
    std::optional<EditorScript> script = TakeScript(hkey);
    if (!script)
        return EditSecurity(hwndOwner, pObject);

    EditorRecord record = RunScript(hwndOwner, *pObject, *script);
    RegSetValueExW(hkey, EDITOR_RECORD_VALUE, 0, REG_BINARY, reinterpret_cast<BYTE*>(&record), sizeof record);
    return TRUE;
}
