// SPDX-License-Identifier: MIT
// Every scenario of the shared table, on the in-memory console.
#include <gtest/gtest.h>

#include "tests/support/memory_run.h"

namespace {

using Scenarios::Scenario;

class MemoryScenario : public ::testing::TestWithParam<Scenario> {};

// The start files go into the directory before the run, because the program under test looks for
// them there; the directory object lives to the end of the body, so the saved file can still be
// checked.
TEST_P(MemoryScenario, EndsAsTheTableSays) {
    const Scenario& s = GetParam();
    const Scenarios::TemporaryWorkingDirectory directory;
    Scenarios::writeStartFiles(s, directory.path());
    const MemoryRun::Result result = MemoryRun::run(s);

    EXPECT_EQ(result.exitCode, s.exitCode);
    // The helpers answer with an empty string when all is well, so comparing with "" makes a
    // failure print their description.
    EXPECT_EQ(Scenarios::describeDifferences(s.screen, result.screen), "");
    EXPECT_EQ(result.cursorColumn, s.cursorColumn);
    EXPECT_EQ(result.cursorRow, s.cursorRow);
    EXPECT_EQ(result.cursorVisible(), s.cursorVisible) << "cursor shape " << std::hex << result.cursorShape;
    EXPECT_EQ(Scenarios::checkSavedFile(s, directory.path()), "");
    // A save leaves nothing behind but PEL.CFG, failed or not.
    EXPECT_EQ(Scenarios::strayFiles(directory.path()), "");
}

// Each scenario becomes a test of its own, so one that fails does not hide the rest.
INSTANTIATE_TEST_SUITE_P(Table, MemoryScenario, ::testing::ValuesIn(Scenarios::scenariosFor("memory")),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return Scenarios::testName(info.param.name);
                         });

}  // namespace
