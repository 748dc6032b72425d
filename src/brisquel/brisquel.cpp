// Brisquel: opens a securable object of any kind and hands it to the access-control editor.
#include <new>

#include "brisquel/objectsecurity.h"
#include "brisquel/resource.h"
#include "classlib/apierror.h"
#include "classlib/dialog.h"

const PCWSTR g_pszErrorCaption = L"Brisquel Error";

namespace {

constexpr size_t MAX_NAME_CHARS = 1023;

const ObjectKind& GetSelectedKind(HWND hwnd) {
    return g_ObjectKinds[SendDlgItemMessageW(hwnd, IDC_KIND, CB_GETCURSEL, 0, 0)];
}

void Choose(HWND hwnd, int nChoice) {
    CheckRadioButton(hwnd, IDC_BY_NAME, IDC_BY_ID, nChoice);
}

void UpdateKindControls(HWND hwnd) {
    const ObjectKind& kind = GetSelectedKind(hwnd);
    bool fById = kind.fByPid || kind.fByHandle;
    SetControlText(hwnd, IDC_KIND_HELP, kind.pszHelp);
    EnableControl(hwnd, IDC_NAME, kind.fByName);
    EnableControl(hwnd, IDC_HANDLE, kind.fByHandle);
    EnableControl(hwnd, IDC_ID, kind.fByPid);
    EnableControl(hwnd, IDC_BY_ID, fById);
    EnableControl(hwnd, IDC_BY_NAME, kind.fByName);
    if (!fById)
        Choose(hwnd, IDC_BY_NAME);
    if (!kind.fByName)
        Choose(hwnd, IDC_BY_ID);
}

ObjectRequest ReadRequest(HWND hwnd) {
    return {.pKind = &GetSelectedKind(hwnd),
            .fByName = IsChecked(hwnd, IDC_BY_NAME),
            .strName = GetControlText(hwnd, IDC_NAME, MAX_NAME_CHARS),
            .dwId = GetDlgItemInt(hwnd, IDC_ID, nullptr, FALSE),
            .dwHandle = GetDlgItemInt(hwnd, IDC_HANDLE, nullptr, FALSE)};
}

void EditObjectSecurity(HWND hwnd) {
    ObjectContext context;
    if (!OpenObject(ReadRequest(hwnd), &context))
        return;

    CAutoInterface<ObjectSecurityInfo> pInfo(new (std::nothrow)
                                                 ObjectSecurityInfo(&context, IsChecked(hwnd, IDC_BINARY)));
    if (pInfo.IsValid())
        EditSecurity(hwnd, pInfo);
}

BOOL ObjectDlg_OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_BRISQUEL);
    SetRunningAsCaption(hwnd, L"Brisquel is running as ");
    Choose(hwnd, IDC_BY_NAME);
    for (const ObjectKind& kind : g_ObjectKinds)
        SendDlgItemMessageW(hwnd, IDC_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind.pszName));
    SendDlgItemMessageW(hwnd, IDC_KIND, CB_SETCURSEL, 0, 0);
    UpdateKindControls(hwnd);
    return TRUE;
}

void ObjectDlg_OnCommand(HWND hwnd, int nID, UINT uNotify) {
    switch (nID) {
    case IDCANCEL:
        EndDialog(hwnd, 0);
        break;
    case IDC_KIND:
        if (uNotify == CBN_SELCHANGE)
            UpdateKindControls(hwnd);
        break;
    case IDC_NAME:
    case IDC_ID:
    case IDC_HANDLE:
        if (uNotify == EN_SETFOCUS)
            Choose(hwnd, nID == IDC_NAME ? IDC_BY_NAME : IDC_BY_ID);
        break;
    case IDC_EDIT_SECURITY:
        EditObjectSecurity(hwnd);
        break;
    }
}

DialogResult ObjectDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG:
        return ObjectDlg_OnInitDialog(hwnd);
    case WM_COMMAND:
        ObjectDlg_OnCommand(hwnd, LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    return NOT_HANDLED;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    RunDialog<ObjectDlg_Proc>(IDD_BRISQUEL);
    return 0;
}
