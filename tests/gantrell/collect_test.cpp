#include <atomic>
#include <random>

#include "tests/gantrell/counters.h"
#include "tests/gantrell/sharedview.h"

namespace {

void AddButtons() {
    for (PCWSTR pszName : {L"_Total", L"Left", L"Middle", L"Right"})
        g_PerfData.AddInstance(OBJID_MOUSE_CLICKS, pszName);
}

bool IsEmptySuccess(const Collected& collected) {
    return collected.dwResult == ERROR_SUCCESS && collected.cb == 0;
}

}  // namespace

SYSTEM_TEST("a collect gives the objects asked for, if they fit") {
    CCounterDll dll;
    CHECK(dll.Open() == ERROR_SUCCESS);
    CHECK(IsEmptySuccess(dll.Collect()));

    InstallAndOpen();
    *g_PerfData.GetCtr32(CTRID_MOUSE_MOVES) = 7;
    CHECK(Dwords{dll.Open(), dll.Close(), dll.Open()} == Dwords{0, 0, 0});
    CHECK(dll.Collect(L"1858").cb == 144);

    AddButtons();
    Collected all = dll.Collect(L"gLOBAL", 640);
    CHECK(all.cb == 640);
    CHECK(all.counts[L""] == Dwords{0, 0, 7, 0});
    const PERF_INSTANCE_DEFINITION& total = all.instances.at(0);
    CHECK(Dwords{total.ByteLength, total.NameOffset, total.NameLength} == Dwords{40, 24, 14});

    Collected tooMuch = dll.Collect(L"Global", 639);
    CHECK(Dwords{tooMuch.dwResult, tooMuch.cb} == Dwords{ERROR_MORE_DATA, 0});

    const std::pair<PCWSTR, Dwords> QUERIES[] = {
        {L"1858", {CLICKS_INDEX}},
        {L" 1858  2 1848 ", {INPUT_INDEX, CLICKS_INDEX}},
        {L"1848", {INPUT_INDEX}},
        {L"18481858", {}},
        {L"1850", {}},
        {L"Costly", {}},
        {L"", {}},
    };
    for (const auto& [pszQuery, objects] : QUERIES)
        CHECK(dll.Collect(pszQuery).objects == objects);
}

SYSTEM_TEST("an instance brings its parent along, named by title and position") {
    InstallAndOpen();
    g_PerfData.AddInstance(OBJID_MOUSE_CLICKS, L"Gone");
    g_PerfData.AddInstance(OBJID_MOUSE_CLICKS, nullptr, 77, OBJID_HARDWARE_INPUT);
    g_PerfData.AddInstance(OBJID_MOUSE_CLICKS, L"Child", PERF_NO_UNIQUE_ID, OBJID_MOUSE_CLICKS, 2);
    g_PerfData.AddInstance(OBJID_MOUSE_CLICKS, L"Orphan", PERF_NO_UNIQUE_ID, OBJID_MOUSE_CLICKS, 4);
    g_PerfData.RemoveInstance(OBJID_MOUSE_CLICKS, 0);

    CCounterDll dll;
    dll.Open();
    Collected collected = dll.Collect(L"1858");
    CHECK(collected.objects == Dwords{INPUT_INDEX, CLICKS_INDEX});
    Dwords fields;
    for (const PERF_INSTANCE_DEFINITION& instance : collected.instances)
        fields.insert(fields.end(),
                      {instance.ByteLength, instance.ParentObjectTitleIndex, instance.ParentObjectInstance});
    CHECK(fields == Dwords{24, INPUT_INDEX, 0, 36, CLICKS_INDEX, 1, 40, 0, 0});
}

SYSTEM_TEST("a block that is being scribbled over still collects as well-formed objects") {
    InstallAndOpen();
    AddButtons();
    CCounterDll dll;
    dll.Open();

    auto pBlock = MapShared<DWORD>(PERF_APP_NAME);
    auto scribble = [&](std::mt19937& random) {
        const DWORD VALUES[] = {0,   0,   1,          3,          4,        100,
                                200, 201, 0xFFFFFFFF, 0xFFFFFFFF, 0x410041, DWORD(random())};
        DWORD dwValue = VALUES[random() % std::size(VALUES)];
        pBlock[random() % (660 / 4)] = dwValue;
    };
    std::mt19937 random(1);
    auto collectMany = [&] {
        for (int nRound = 0; nRound < 1500; nRound++) {
            for (int n = 0; n < 20; n++)
                scribble(random);
            // An overrun would be caught at the guard page, and show as an empty success.
            Collected collected = dll.Collect(L"Global", 400 + random() % 300);
            Ensure(collected.dwResult == ERROR_MORE_DATA ||
                       collected.objects == Dwords{INPUT_INDEX, CLICKS_INDEX},
                   L"collect both objects");
        }
    };
    collectMany();

    std::atomic<bool> fStop = false;
    CBackground scribbler([&] {
        for (std::mt19937 ownRandom(2); !fStop;)
            scribble(ownRandom);
    });
    CHECK_NOTHROW(collectMany());
    fStop = true;
}

SYSTEM_TEST("a fault or a lock that is never released gives an empty success") {
    InstallAndOpen();
    CCounterDll dll;
    dll.Open();
    auto pRecord = MapShared<OPTEXSHARED>(L"Optex_MMF_Wexhollow");

    CGuardedBlock shortBuffer(300);
    CHECK(IsEmptySuccess(dll.CollectInto(shortBuffer.Data(), 1024, L"Global")));
    CHECK(LONG{pRecord->lLockCount} == 0);

    g_PerfData.Lock();
    pRecord->dwSpinCount = MAXDWORD;
    CBackground([&] { Ensure(IsEmptySuccess(dll.Collect()), L"give up"); }).Join();
    CHECK(DWORD{pRecord->dwOwnerThreadId} == GetCurrentThreadId());
    g_PerfData.Unlock();
    CHECK(dll.Collect().objects.size() == 2);
}
