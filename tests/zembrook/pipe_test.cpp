#include "tests/support/importhook.h"
#include "tests/support/test.h"
#include "tests/zembrook/timeclient.h"
#include "zembrook/timepipe.h"

TEST_CASE("a client that comes before ConnectNamedPipe is served, and one that has left again is dropped") {
    for (bool fStays : {true, false}) {
        CAPTURE(fStays);
        CIOCP iocp(0);
        CTimePipe pipe(iocp, 1);
        CAutoFile hEarly;
        {
            CImportHook hook(ConnectNamedPipe, [&](auto pfn, auto... arguments) {
                hEarly = ConnectToTimePipe();
                if (!fStays)
                    hEarly.Close();
                return pfn(arguments...);
            });
            pipe.Open();
        }

        SYSTEMTIME st;
        bool fServed = false;
        CBackground client([&] { fServed = ReadTime(fStays ? std::move(hEarly) : ConnectToTimePipe(), st); });
        CHECK(Eventually([&] {
            ULONG_PTR nKey;
            DWORD cb;
            OVERLAPPED* po;
            if (iocp.GetStatus(&nKey, &cb, &po, 0) || po)
                pipe.OnPacket();
            return client.IsDone();
        }));
        pipe.Close();
        client.Join();
        CHECK(fServed);
    }
}
