// SPDX-License-Identifier: MIT
// The scenario table on the other machines DOSBox has: the video BIOS and
// the keyboard of each go their own ways (CGA, EGA, VGA alone, Tandy,
// PCjr, an ET4000 SVGA). A scenario runs on every machine that has its
// start mode: monochrome needs a monochrome adapter (those scenarios stay
// with the runs of dosbox_scenarios_test.cpp), mode 13h a VGA.
#include <gtest/gtest.h>

#include <tuple>

#include "tests/dos/dosbox_runner.h"
#include "tests/support/scenario.h"

namespace {

using Scenarios::Scenario;

using Run = std::tuple<std::string, Scenario>;

bool hasVga(const std::string& machine) { return machine == "vgaonly" || machine == "svga_et4000"; }

std::vector<Run> runs() {
    std::vector<Run> selected;
    const std::vector<Scenario> table = Scenarios::scenariosFor("dos");
    for (const char* machine : DosboxRun::otherMachines)
        for (const Scenario& s : table)
            if (s.mode != 7 && (s.mode <= 6 || hasVga(machine)))
                selected.emplace_back(machine, s);
    return selected;
}

class DosboxMachine : public ::testing::TestWithParam<Run> {};

TEST_P(DosboxMachine, EndsAsTheTableSays) {
    DosboxRun::Machine machine;
    machine.type = std::get<0>(GetParam());
    DosboxRun::expectRunAsTheScenarioSays(std::get<1>(GetParam()), machine);
}

std::string testName(const ::testing::TestParamInfo<Run>& info) {
    return Scenarios::testName(std::get<0>(info.param) + "_" + std::get<1>(info.param).name);
}

INSTANTIATE_TEST_SUITE_P(Table, DosboxMachine, ::testing::ValuesIn(runs()), testName);

}  // namespace
