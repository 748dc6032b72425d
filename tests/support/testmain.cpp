#define DOCTEST_CONFIG_IMPLEMENT
#include <windows.h>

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
    return g_nTestsRun ? nResult : 1;
}
