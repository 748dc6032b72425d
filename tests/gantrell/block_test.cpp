#include "tests/gantrell/counters.h"
#include "tests/gantrell/sharedview.h"

SYSTEM_TEST("a faulty table fails with the condition that it breaks") {
    const PERFITEM OBJECT = PerfObject(1, L"", L"", -1), COUNTER = PerfCounter(1, L"", L"", 0);
    PERFITEM obscure = COUNTER;
    obscure.dwDetailLevel = 150;

    std::pair<std::vector<PERFITEM>, PCWSTR> cases[] = {
        {{OBJECT}, L"NumCounters < (CTRORD) 1"},
        {{OBJECT, PerfObject(2, L"", L"", -1), COUNTER}, L"NumCounters > 0"},
        {{COUNTER}, L"pii != 0"},
        {{OBJECT, COUNTER, OBJECT}, L"CvtObjIdToPerfItemIndex( (OBJID) m_pPerfItems[pii].dwId) == pii"},
        {{OBJECT, COUNTER, COUNTER}, L"CvtCtrIdToPerfItemIndex( (CTRID) m_pPerfItems[pii].dwId) == pii"},
        {{PerfObject(1, L"", L"", -1, 0), COUNTER}, L"MaxInstances > 0"},
        {{PerfObject(1, L"", L"", 7), COUNTER}, L"DefCounter) != -1"},
        {{OBJECT, obscure}, L"PERF_DETAIL_NOVICE"},
    };
    for (auto& [rows, pszCondition] : cases) {
        rows.push_back({PIT_END});
        std::wstring strText = CatchFailure([&] { CPerfTable table(rows.data()); });
        CHECK_MESSAGE(Contains(strText, pszCondition), strText);
    }
}

SYSTEM_TEST("the block opens only for a matching registration, under the lock, with the agreed layout") {
    CHECK(g_PerfData.OpenSharedData() == ERROR_FILE_NOT_FOUND);
    SetLastIndices();
    REQUIRE(g_PerfData.Install(L"unused.dll") == NO_ERROR);
    MachineKey(PERFORMANCE_KEY).SetDWORD(L"Last Help", 1865);
    CHECK(g_PerfData.OpenSharedData() == ERROR_BADKEY);
    MachineKey(PERFORMANCE_KEY).SetDWORD(L"Last Help", 1863);

    auto pRecord = MapShared<OPTEXSHARED>(L"Optex_MMF_Wexhollow");
    g_PerfData.Lock();
    CBackground opener([] { Ensure(g_PerfData.OpenSharedData() == NO_ERROR, L"create the block"); });
    WaitUntil(L"the opener to wait", [&] { return pRecord->lLockCount == 2; });
    CHECK(OpenFileMappingW(FILE_MAP_READ, FALSE, PERF_APP_NAME) == nullptr);
    g_PerfData.Unlock();
    opener.Join();

    g_PerfData.AddInstance(OBJID_MOUSE_CLICKS, nullptr, 77);
    g_PerfData.AddInstance(OBJID_MOUSE_CLICKS, L"Left", PERF_NO_UNIQUE_ID, OBJID_HARDWARE_INPUT);
    *g_PerfData.GetCtr32(CTRID_MOUSE_MOVES) = 5;
    *g_PerfData.GetCtr32(CTRID_CLICKS_PER_SEC, 2) = 6;

    auto pBlock = MapShared<DWORD>(PERF_APP_NAME);
    constexpr DWORD NONE = -1;
    const std::pair<int, Dwords> EXPECTED[] = {
        {0, {0, 224, 64, 1848, 0, 1849, 0, 100, 4, 0, NONE, 0}},
        {104, {40, 1852, 0, 1853, 0, 0, 100, 0x10410400, 8, 12}},
        {224, {36, 0, 0, 0, 0, 5}},
        {260, {0, 144, 64, 1858, 0, 1859, 0, 100, 2, 0, 4, 0}},
        {404, {0, 0, 0, 77, 0, 0, 0, 100, 0, NONE, 24, 10}},
        {540, {20, 0, 0, 6, 0, 20}},
        {580, {1, 0, 0, 0, 0, MAKELONG('L', 'e'), MAKELONG('f', 't'), 0}},
    };
    for (const auto& [nOffset, values] : EXPECTED)
        CHECK(Dwords(pBlock + nOffset / 4, pBlock + nOffset / 4 + values.size()) == values);
}

SYSTEM_TEST("slots are found by name or id, run out, and come free with their counts") {
    InstallAndOpen();
    auto addOrFind = [](PCWSTR pszName) {
        return g_PerfData.AddOrFindInstance(TRUE, OBJID_MOUSE_CLICKS, pszName);
    };
    CHECK(Contains(CatchFailure([&] { addOrFind(L"0123456789"); }), L"cchMaxInstName"));

    CHECK(g_PerfData.AddInstance(OBJID_MOUSE_CLICKS, nullptr, 77) == 0);
    CHECK(Dwords{addOrFind(L"a"), addOrFind(L"A"), addOrFind(L"a"), addOrFind(L"123456789"),
                 addOrFind(L"b")} == Dwords{1, 2, 1, 3, NO_INSTANCE});
    CHECK(g_PerfData.FindInstance(OBJID_MOUSE_CLICKS, nullptr, 77) == 0);

    *g_PerfData.GetCtr32(CTRID_CLICKS, 2) = 9;
    g_PerfData.RemoveInstance(OBJID_MOUSE_CLICKS, 2);
    CHECK(g_PerfData.FindInstanceByName(OBJID_MOUSE_CLICKS, L"A") == NO_INSTANCE);
    CHECK(addOrFind(L"b") == 2);
    CHECK(*g_PerfData.GetCtr32(CTRID_CLICKS, 2) == 9);
}
