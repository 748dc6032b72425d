// Makes a dialog resizable: each corner of a control keeps its distance to an anchor point of the dialog.
#pragma once

#include "classlib/dialog.h"

// Clockwise from the top left corner of the client area, the centre last.
enum ANCHOR_CODE : int {
    ANCHOR_TOP_LEFT,
    ANCHOR_TOP_MIDDLE,
    ANCHOR_TOP_RIGHT,
    ANCHOR_MIDDLE_RIGHT,
    ANCHOR_BOTTOM_RIGHT,
    ANCHOR_BOTTOM_MIDDLE,
    ANCHOR_BOTTOM_LEFT,
    ANCHOR_MIDDLE_LEFT,
    ANCHOR_CENTER,
};

class CUILayout {
public:
    // A minimum of 0 stands for the dialog's present size.
    void Initialize(HWND hwndParent, int nMinWidth = 0, int nMinHeight = 0);

    // With fRedraw the control repaints itself later; without, it is erased and painted at once.
    BOOL AnchorControl(ANCHOR_CODE nAnchorTopLeft, ANCHOR_CODE nAnchorBottomRight, int nID,
                       BOOL fRedraw = FALSE);

    // The same for several controls; the ids end with the list, or with -1.
    template <class... IDs>
    BOOL AnchorControls(ANCHOR_CODE nAnchorTopLeft, ANCHOR_CODE nAnchorBottomRight, BOOL fRedraw,
                        IDs... ids) {
        for (int nID : {static_cast<int>(ids)...}) {
            if (nID == -1)
                break;
            AnchorControl(nAnchorTopLeft, nAnchorBottomRight, nID, fRedraw);
        }
        return TRUE;
    }

    void AdjustControls(int cx, int cy);
    void FillMinMaxInfo(MINMAXINFO* pmmi) const;

    // Answers WM_SIZE and WM_GETMINMAXINFO with the two above, once initialized.
    DialogResult HandleMessage(UINT uMsg, LPARAM lParam);

private:
    struct ANCHORED_CONTROL {
        int nID;
        BOOL fRedraw;
        ANCHOR_CODE nAnchorTopLeft;
        ANCHOR_CODE nAnchorBottomRight;
        POINT ptOffsetTopLeft;  // the anchor point minus the corner
        POINT ptOffsetBottomRight;
    };

    static POINT AnchorPointToPixel(ANCHOR_CODE nAnchor, int cx, int cy);
    RECT GetControlRect(int nID) const;

    ANCHORED_CONTROL m_aControls[255];
    int m_nControls = 0;
    HWND m_hwndParent = nullptr;
    POINT m_ptMinSize{};
};
