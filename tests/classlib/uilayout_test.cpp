#include "classlib/uilayout.h"

#include "tests/support/test.h"

namespace {

// A 200 by 100 window with control 1 at (10, 20) to (50, 60).
CWindow CreateParent() {
    HWND hwnd = CreateWindowW(L"STATIC", L"", WS_POPUP, 30, 40, 200, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindowW(L"STATIC", L"", WS_CHILD, 10, 20, 40, 40, hwnd, reinterpret_cast<HMENU>(1), nullptr,
                  nullptr);
    return CWindow(hwnd);
}

}  // namespace

TEST_CASE("each corner of a control follows its anchor") {
    // How far each anchor moves when the window grows to 301 by 161.
    const std::pair<int, POINT> MOVES[] = {{0, {0, 0}},    {1, {50, 0}},  {2, {101, 0}}, {3, {101, 30}},
                                           {4, {101, 61}}, {5, {50, 61}}, {6, {0, 61}},  {7, {0, 30}},
                                           {8, {50, 30}},  {9, {0, 0}},   {-1, {0, 0}}};
    for (auto [nAnchor, ptMove] : MOVES) {
        CAPTURE(nAnchor);
        CWindow parent = CreateParent();
        CUILayout layout;
        layout.Initialize(parent.Handle());
        layout.AnchorControls(ANCHOR_CODE(nAnchor), ANCHOR_BOTTOM_RIGHT, FALSE, 1, -1);
        layout.HandleMessage(WM_SIZE, MAKELPARAM(301, 161));

        RECT rc = parent.Bounds(1);
        CHECK(std::vector{rc.left, rc.top, rc.right, rc.bottom} ==
              std::vector{10 + ptMove.x, 20 + ptMove.y, 151L, 121L});
        DestroyWindow(parent.Handle());
    }
}

TEST_CASE("a layout keeps out of the way until it is initialized, then holds the minimum size") {
    CWindow parent = CreateParent();
    CUILayout layout;
    MINMAXINFO mmi{};
    CHECK(layout.HandleMessage(WM_GETMINMAXINFO, reinterpret_cast<LPARAM>(&mmi)) == NOT_HANDLED);

    layout.Initialize(parent.Handle(), 0, 75);
    layout.HandleMessage(WM_GETMINMAXINFO, reinterpret_cast<LPARAM>(&mmi));
    CHECK((mmi.ptMinTrackSize.x == 200 && mmi.ptMinTrackSize.y == 75));

    auto anchor = [&](int nID) { layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_TOP_LEFT, nID); };
    CHECK(CatchFailure([&] { anchor(2); }).ends_with(L" : fOk"));
    for (int n = 0; n < 255; n++)
        anchor(1);
    CHECK(CatchFailure([&] { anchor(1); }).ends_with(L" : fOk"));
    DestroyWindow(parent.Handle());
}
