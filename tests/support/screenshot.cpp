#include <cstring>

#include "classlib/autoclose.h"
#include "classlib/rounding.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"
#include "tests/support/window.h"

namespace {

// That part of the screen as the contents of a .bmp file.
std::vector<BYTE> Capture(const RECT& rc) {
    BITMAPINFO info{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof header;
    header.biWidth = rc.right - rc.left;
    header.biHeight = rc.bottom - rc.top;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = RoundUp(header.biWidth * 3, 4) * header.biHeight;

    void* pvPixels;
    CAutoClose<HBITMAP, DeleteObject> hbm(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pvPixels, nullptr, 0));
    CAutoClose<HDC, DeleteDC> hdcMemory(CreateCompatibleDC(nullptr));
    SelectObject(hdcMemory, hbm);
    HDC hdcScreen = GetDC(nullptr);
    BOOL fOk = BitBlt(hdcMemory, 0, 0, header.biWidth, header.biHeight, hdcScreen, rc.left, rc.top, SRCCOPY);
    ReleaseDC(nullptr, hdcScreen);
    Ensure(fOk, L"read the screen");

    constexpr DWORD HEADER_BYTES = sizeof(BITMAPFILEHEADER) + sizeof header;
    BITMAPFILEHEADER file{MAKEWORD('B', 'M'), HEADER_BYTES + header.biSizeImage, 0, 0, HEADER_BYTES};
    std::vector<BYTE> bytes(file.bfSize);
    std::memcpy(&bytes[0], &file, sizeof file);
    std::memcpy(&bytes[sizeof file], &header, sizeof header);
    std::memcpy(&bytes[HEADER_BYTES], pvPixels, header.biSizeImage);
    return bytes;
}

}  // namespace

void CWindow::Screenshot(const std::wstring& strName) const {
    RECT rc;
    GetWindowRect(m_hwnd, &rc);

    // Nothing says when painting has reached the screen, so wait for the picture to stand still. A caret
    // or a clock may keep it from ever doing so.
    std::vector<BYTE> picture;
    Eventually(
        [&] {
            Sleep(200);
            std::vector<BYTE> previous = std::exchange(picture, Capture(rc));
            return picture == previous;
        },
        3000);

    CreateDirectoryW(BuildPath(L"screenshots").c_str(), nullptr);
    WriteWholeFile(BuildPath(L"screenshots/" + strName + L".bmp"), picture);
}
