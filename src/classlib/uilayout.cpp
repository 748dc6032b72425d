#include "classlib/uilayout.h"

#include <windowsx.h>

#include <iterator>
#include <span>

#include "classlib/autoclose.h"

namespace {

using CAutoRegion = CAutoClose<HRGN, DeleteObject>;

POINT operator-(POINT pt, POINT ptOther) {
    return {pt.x - ptOther.x, pt.y - ptOther.y};
}

void CombineWithRect(HRGN hrgn, const RECT& rc, int nMode) {
    CombineRgn(hrgn, hrgn, CAutoRegion(CreateRectRgnIndirect(&rc)), nMode);
}

void PaintAtOnce(HWND hwndControl) {
    InvalidateRect(hwndControl, nullptr, TRUE);
    SendMessageW(hwndControl, WM_NCPAINT, 1, 0);
    UpdateWindow(hwndControl);
}

}  // namespace

void CUILayout::Initialize(HWND hwndParent, int nMinWidth, int nMinHeight) {
    m_hwndParent = hwndParent;
    m_nControls = 0;

    RECT rc;
    GetWindowRect(hwndParent, &rc);
    m_ptMinSize = {nMinWidth ? nMinWidth : rc.right - rc.left, nMinHeight ? nMinHeight : rc.bottom - rc.top};
}

BOOL CUILayout::AnchorControl(ANCHOR_CODE nAnchorTopLeft, ANCHOR_CODE nAnchorBottomRight, int nID,
                              BOOL fRedraw) {
    BOOL fOk = GetDlgItem(m_hwndParent, nID) && m_nControls < std::ssize(m_aControls);
    VERIFY(fOk);

    RECT rc = GetControlRect(nID);
    RECT rcClient;
    GetClientRect(m_hwndParent, &rcClient);
    POINT ptTopLeft = AnchorPointToPixel(nAnchorTopLeft, rcClient.right, rcClient.bottom);
    POINT ptBottomRight = AnchorPointToPixel(nAnchorBottomRight, rcClient.right, rcClient.bottom);
    m_aControls[m_nControls++] = {.nID = nID,
                                  .fRedraw = fRedraw,
                                  .nAnchorTopLeft = nAnchorTopLeft,
                                  .nAnchorBottomRight = nAnchorBottomRight,
                                  .ptOffsetTopLeft = ptTopLeft - POINT{rc.left, rc.top},
                                  .ptOffsetBottomRight = ptBottomRight - POINT{rc.right, rc.bottom}};
    return fOk;
}

void CUILayout::AdjustControls(int cx, int cy) {
    std::span controls(m_aControls, m_nControls);

    // Moving without repainting avoids flicker, but leaves the places where the controls were to be erased.
    CAutoRegion hrgnStale(CreateRectRgn(0, 0, 0, 0));
    for (const ANCHORED_CONTROL& control : controls)
        CombineWithRect(hrgnStale, GetControlRect(control.nID), RGN_OR);

    for (const ANCHORED_CONTROL& control : controls) {
        auto [left, top] = AnchorPointToPixel(control.nAnchorTopLeft, cx, cy) - control.ptOffsetTopLeft;
        auto [right, bottom] =
            AnchorPointToPixel(control.nAnchorBottomRight, cx, cy) - control.ptOffsetBottomRight;
        HWND hwndControl = GetDlgItem(m_hwndParent, control.nID);
        MoveWindow(hwndControl, left, top, right - left, bottom - top, FALSE);

        if (control.fRedraw) {
            InvalidateRect(hwndControl, nullptr, FALSE);
        } else {
            CombineWithRect(hrgnStale, {left, top, right, bottom}, RGN_DIFF);
            PaintAtOnce(hwndControl);
        }
    }

    HDC hdc = GetDC(m_hwndParent);
    FillRgn(hdc, hrgnStale, GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(m_hwndParent, hdc);
}

void CUILayout::FillMinMaxInfo(MINMAXINFO* pmmi) const {
    pmmi->ptMinTrackSize = m_ptMinSize;
}

DialogResult CUILayout::HandleMessage(UINT uMsg, LPARAM lParam) {
    if (!m_hwndParent)
        return NOT_HANDLED;

    switch (uMsg) {
    case WM_SIZE:
        AdjustControls(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_GETMINMAXINFO:
        FillMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    }
    return NOT_HANDLED;
}

POINT CUILayout::AnchorPointToPixel(ANCHOR_CODE nAnchor, int cx, int cy) {
    const POINT aptAnchors[] = {{0, 0},       {cx / 2, 0}, {cx, 0},     {cx, cy / 2},    {cx, cy},
                                {cx / 2, cy}, {0, cy},     {0, cy / 2}, {cx / 2, cy / 2}};
    return nAnchor >= 0 && nAnchor < std::ssize(aptAnchors) ? aptAnchors[nAnchor] : POINT{};
}

// In the dialog's client coordinates.
RECT CUILayout::GetControlRect(int nID) const {
    RECT rc{};
    GetWindowRect(GetDlgItem(m_hwndParent, nID), &rc);
    MapWindowPoints(HWND_DESKTOP, m_hwndParent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}
