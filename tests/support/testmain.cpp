#define DOCTEST_CONFIG_IMPLEMENT
#include <windows.h>

#include <cstdio>
#include <iostream>

#include <doctest/doctest.h>

namespace {

unsigned g_nTestsRun;

struct CTestCounter : doctest::ConsoleReporter {
    using ConsoleReporter::ConsoleReporter;

    void test_run_end(const doctest::TestRunStats& stats) override {
        g_nTestsRun = stats.numTestCasesPassingFilters;
        ConsoleReporter::test_run_end(stats);
    }
};

REGISTER_REPORTER("counting", 0, CTestCounter);

}  // namespace

int main(int argc, char** argv) {
    // First, and unbuffered: scripts/in-prefix.sh starts a test again only where Wine says that it failed to
    // start a process before this line. doctest's lines wait in a buffer, so those of the programs that the
    // test starts may come before its first.
    static constexpr char RUNNING[] = "[testmain] the test is running\n";
    DWORD cbWritten;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), RUNNING, sizeof RUNNING - 1, &cbWritten, nullptr);

    doctest::Context context(argc, argv);
    context.setOption("reporters", "counting");
    int nResult = context.run();
    // A filter that matches nothing must not pass for a green test.
    if (!g_nTestsRun)
        nResult = 1;

    // The verdict is out, so the process ends at once, without the ends of its libraries. Under Wine the
    // server kills a process that is still ending half a second after its last thread, and on a busy machine
    // that took long enough for a test to be killed after its success.
    std::cout.flush();
    fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), nResult);
    return nResult;
}
