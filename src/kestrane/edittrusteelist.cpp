#include "kestrane/edittrusteelist.h"

#include <list>
#include <ranges>

#include "classlib/apierror.h"
#include "classlib/autoclose.h"
#include "classlib/listview.h"
#include "classlib/uilayout.h"
#include "kestrane/objectpicker.h"
#include "kestrane/pictures.h"

namespace {

constexpr int NOT_GIVEN = -1;

// A row's item data points to one of these.
struct TrusteeRow {
    CSid sid;
    int iGiven;  // its index among the caller's SIDs, or NOT_GIVEN
};

struct TrusteeListContext {
    std::span<const PSID> given;
    PCWSTR pszCaption;
    PCWSTR pszComputer;
    std::vector<bool> afRemoved = std::vector<bool>(given.size());
    std::list<TrusteeRow> rows{};  // from the bottom row up
    CUILayout layout{};
};

Picture GetPictureOf(SID_NAME_USE nUse) {
    switch (nUse) {
    case SidTypeUser:
        return PICTURE_USER;
    case SidTypeGroup:
    case SidTypeAlias:
    case SidTypeWellKnownGroup:
        return PICTURE_GROUP;
    default:
        return PICTURE_UNKNOWN;
    }
}

// List mode gives all rows one width, which would cut a longer name short.
void WidenRowsFor(HWND hList, PCWSTR pszText) {
    constexpr int PICTURE_AND_MARGINS = 32;
    int cx = ListView_GetStringWidth(hList, pszText) + PICTURE_AND_MARGINS;
    if (cx > ListView_GetColumnWidth(hList, 0))
        ListView_SetColumnWidth(hList, 0, cx);
}

bool InsertSidRow(HWND hList, TrusteeListContext& ctx, const Account& account, int iGiven) {
    std::wstring strText = account.strDomain + L'\\' + account.strName;
    auto lData = reinterpret_cast<LPARAM>(&ctx.rows.emplace_back(TrusteeRow{account.sid, iGiven}));
    if (InsertListRow(hList, strText.c_str(), GetPictureOf(account.nUse), lData) == NO_ROW) {
        ctx.rows.pop_back();
        return false;
    }
    WidenRowsFor(hList, strText.c_str());
    return true;
}

// One of the caller's SIDs is never an addition: at most its removal is undone.
void AddSid(HWND hList, TrusteeListContext& ctx, const Account& account) {
    bool fGiven = false;
    for (int i = std::ssize(ctx.given) - 1; i >= 0; i--) {
        if (!EqualSid(account.sid, ctx.given[i]))
            continue;
        fGiven = true;
        if (ctx.afRemoved[i] && InsertSidRow(hList, ctx, account, i))
            ctx.afRemoved[i] = false;
    }
    if (!fGiven)
        InsertSidRow(hList, ctx, account, NOT_GIVEN);
}

void AddFromPicker(HWND hwnd, TrusteeListContext& ctx) {
    std::vector<Account> accounts = PickAccounts(hwnd, ctx.pszComputer);
    for (const Account& account : accounts | std::views::reverse)
        AddSid(GetDlgItem(hwnd, IDC_TRUSTEES), ctx, account);
}

void RemoveTrustees(HWND hList, TrusteeListContext& ctx) {
    for (int nRow; (nRow = GetSelectedRow(hList)) != NO_ROW;) {
        auto* pRow = reinterpret_cast<const TrusteeRow*>(GetListData(hList, nRow));
        if (!ListView_DeleteItem(hList, nRow))
            return;
        if (pRow->iGiven != NOT_GIVEN)
            ctx.afRemoved[pRow->iGiven] = true;
        ctx.rows.remove_if([=](const TrusteeRow& row) { return &row == pRow; });
    }
}

PSID* BuildAddedArray(const TrusteeListContext& ctx, int& nAdded) {
    std::vector<PSID> sids;
    for (const TrusteeRow& row : ctx.rows) {
        if (row.iGiven == NOT_GIVEN)
            sids.push_back(row.sid);
    }
    nAdded = sids.size();
    return PackSids(sids);
}

PSID* BuildRemovedArray(const TrusteeListContext& ctx, int& nRemoved) {
    std::vector<PSID> sids;
    for (int i = std::ssize(ctx.given) - 1; i >= 0; i--) {
        if (ctx.afRemoved[i])
            sids.push_back(ctx.given[i]);
    }
    nRemoved = sids.size();
    return PackSids(sids);
}

void UpdateRemoveButton(HWND hwnd) {
    EnableControl(hwnd, IDC_REMOVE, GetSelectedRow(GetDlgItem(hwnd, IDC_TRUSTEES)) != NO_ROW);
}

BOOL TrusteeListDlg_OnInitDialog(HWND hwnd, TrusteeListContext& ctx) {
    SetDialogState(hwnd, &ctx);
    if (ctx.pszCaption)
        SetWindowTextW(hwnd, ctx.pszCaption);

    ctx.layout.Initialize(hwnd);
    ctx.layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT, IDC_TRUSTEES);
    ctx.layout.AnchorControls(ANCHOR_BOTTOM_RIGHT, ANCHOR_BOTTOM_RIGHT, FALSE, IDOK, IDCANCEL);
    ctx.layout.AnchorControls(ANCHOR_BOTTOM_LEFT, ANCHOR_BOTTOM_LEFT, FALSE, IDC_ADD_TRUSTEES, IDC_REMOVE);

    // The list destroys the pictures with itself.
    HWND hList = GetDlgItem(hwnd, IDC_TRUSTEES);
    HIMAGELIST himage = LoadPictures();
    VERIFY(himage != NULL);
    ListView_SetImageList(hList, himage, LVSIL_SMALL);

    // Rows go in at the top, so this leaves them in the caller's order.
    for (int i = std::ssize(ctx.given) - 1; i >= 0; i--) {
        CatchAll([&] {
            Account account;
            if (DescribeSid(ctx.pszComputer, ctx.given[i], account) == NO_ERROR)
                InsertSidRow(hList, ctx, account, i);
        });
    }
    UpdateRemoveButton(hwnd);
    return TRUE;
}

void TrusteeListDlg_OnCommand(HWND hwnd, TrusteeListContext& ctx, int nID) {
    switch (nID) {
    case IDC_ADD_TRUSTEES:
        CatchAll([&] { AddFromPicker(hwnd, ctx); });
        break;
    case IDC_REMOVE:
        RemoveTrustees(GetDlgItem(hwnd, IDC_TRUSTEES), ctx);
        UpdateRemoveButton(hwnd);
        break;
    case IDOK:
    case IDCANCEL:
        EndDialog(hwnd, nID == IDOK);
        break;
    }
}

DialogResult TrusteeListDlg_DlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG)
        return TrusteeListDlg_OnInitDialog(hwnd, *reinterpret_cast<TrusteeListContext*>(lParam));

    auto* pCtx = GetDialogState<TrusteeListContext>(hwnd);
    if (!pCtx)
        return NOT_HANDLED;

    switch (uMsg) {
    case WM_COMMAND:
        TrusteeListDlg_OnCommand(hwnd, *pCtx, LOWORD(wParam));
        return 0;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->code == LVN_ITEMCHANGED)
            UpdateRemoveButton(hwnd);
        return 0;
    }
    return pCtx->layout.HandleMessage(uMsg, lParam);
}

}  // namespace

int EditTrusteeList(HWND hwndParent, PCWSTR pszComputer, PSID* ppSids, int nSids, PSID** pppAdded,
                    int* pnAdded, PSID** pppRemoved, int* pnRemoved, PCWSTR pszCaption) {
    *pppAdded = *pppRemoved = nullptr;
    *pnAdded = *pnRemoved = 0;

    InitCommonControls();
    TrusteeListContext ctx{std::span(ppSids, nSids), pszCaption, pszComputer};
    if (RunDialog<TrusteeListDlg_DlgProc>(IDD_TRUSTEE_LIST, hwndParent, reinterpret_cast<LPARAM>(&ctx)) !=
        TRUE)
        return FALSE;

    int nAdded, nRemoved;
    CAutoLocal<PSID*> ppAdded(BuildAddedArray(ctx, nAdded));
    CAutoLocal<PSID*> ppRemoved(BuildRemovedArray(ctx, nRemoved));
    if ((nAdded && ppAdded.IsInvalid()) || (nRemoved && ppRemoved.IsInvalid())) {
        ReportApiError(L"LocalAlloc", ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }

    *pppAdded = ppAdded.Detach();
    *pnAdded = nAdded;
    *pppRemoved = ppRemoved.Detach();
    *pnRemoved = nRemoved;
    return nAdded || nRemoved;
}
