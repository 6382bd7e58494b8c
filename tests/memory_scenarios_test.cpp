// Every scenario of the shared table, on the in-memory console.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/memory_run.h"

namespace {

using Scenarios::Scenario;

class MemoryScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(MemoryScenario, EndsAsTheTableSays) {
    const Scenario& s = GetParam();
    const std::string directory = Scenarios::makeTemporaryDirectory();
    Scenarios::writeStartFiles(s, directory);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    const MemoryRun::Result result = MemoryRun::run(s);
    ASSERT_EQ(chdir(previous), 0);

    EXPECT_EQ(result.exitCode, s.exitCode);
    EXPECT_EQ(Scenarios::describeDifferences(s.screen, result.screen), "");
    EXPECT_EQ(result.cursorColumn, s.cursorColumn);
    EXPECT_EQ(result.cursorRow, s.cursorRow);
    EXPECT_EQ(result.cursorVisible(), s.cursorVisible) << "cursor shape " << std::hex << result.cursorShape;
    EXPECT_EQ(Scenarios::checkSavedFile(s, directory), "");
    // A save leaves nothing behind but PEL.CFG, failed or not.
    EXPECT_EQ(Scenarios::strayFiles(directory), "");
    Scenarios::removeDirectory(directory);
}

std::vector<Scenario> memoryScenarios() {
    std::vector<Scenario> selected;
    for (const Scenario& s : Scenarios::loadScenarios(PELCFG_SCENARIOS))
        if (s.runsOn("memory"))
            selected.push_back(s);
    return selected;
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryScenario, ::testing::ValuesIn(memoryScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
