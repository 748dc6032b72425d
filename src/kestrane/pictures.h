// The pictures beside the rows of every list.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "kestrane/resource.h"

// In the order of the bitmap.
enum Picture : int {
    PICTURE_GROUP,
    PICTURE_USER,
    PICTURE_HELD,
    PICTURE_NOT_HELD,
    PICTURE_BLANK,
    PICTURE_UNKNOWN,
};

inline HIMAGELIST LoadPictures() {
    constexpr int PICTURE_WIDTH = 16;
    constexpr COLORREF TRANSPARENT_COLOR = RGB(255, 0, 255);
    return ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_PICTURES), PICTURE_WIDTH, 1,
                                TRANSPARENT_COLOR, IMAGE_BITMAP, LR_DEFAULTCOLOR);
}
