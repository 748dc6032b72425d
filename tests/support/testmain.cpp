#define DOCTEST_CONFIG_IMPLEMENT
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
    doctest::Context context(argc, argv);
    context.setOption("reporters", "counting");
    int nResult = context.run();

    // A filter that matches nothing must not pass for a green test.
    return g_nTestsRun ? nResult : 1;
}
