// SPDX-License-Identifier: MIT
// The POSIX save on real files under strace's fault injection: at every
// system call of the save, the first time it is made, the second, and so on
// until the save no longer reaches it, the call is made to fail (EIO, ENOSPC,
// EINTR) or the process is killed there (SIGKILL), on each way the save goes:
// replacing the file, overwriting it in place (a folder the user cannot
// write), through a symbolic link, and in place because of a second hard
// link. After every run PEL.CFG is the old file or the whole new one; exit
// code 0 only with the new one, 1 only with the old one (or the new one where
// only an fsync failed, the new file being in place already); nothing is left
// beside it but, after SIGKILL, the replacement being written. A kill in
// place between the write and the cut may leave the new file followed by a
// tail of the old one, which a reader of the file never reaches. A file that
// only an overwrite in place could save, and whose old bytes cannot be read,
// is not saved at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/scenario.h"

namespace {

const uint8_t oldValues[5] = {15, 14, 10, 15, 12};
const uint8_t newValues[5] = {0, 14, 10, 15, 12};   // after C: 15 steps round to 0, a byte shorter
const std::string oldFile = Scenarios::schemeFileBytes(oldValues);
const std::string newFile = Scenarios::schemeFileBytes(newValues);

// Runs the save driver in `directory` under strace with these options; the
// wait status. strace's own output goes to `trace`.
int runTraced(const std::string& directory, bool asNobody, const std::vector<std::string>& straceOptions,
              const std::string& trace) {
    std::vector<std::string> words = {PELCFG_STRACE, "-qq", "-o", trace};
    words.insert(words.end(), straceOptions.begin(), straceOptions.end());
    words.insert(words.end(), {"--", PELCFG_SAVE_DRIVER, directory});
    if (asNobody)
        words.push_back("nobody");
    return Programs::run(words);
}

std::string wholeFile(const std::string& path) {
    std::string bytes;
    Scenarios::readWholeFile(path, bytes);
    return bytes;
}

// The system calls of the save, in order, from a run without faults (the
// driver marks the save by writes to -1); and how many of each name came
// before it.
Programs::Stretch callsOfTheSave(const std::string& trace) {
    return Programs::tracedStretch(
        wholeFile(trace),
        [](const std::string&, const std::string& line) { return line.rfind("write(-1, \"save\", 4)", 0) == 0; },
        [](const std::string&, const std::string& line) { return line.rfind("write(-1, \"done\", 4)", 0) == 0; });
}

// One way the save goes, as a folder arranged for it.
struct SavePath {
    const char* name;
    const char* fileName;         // the file itself, which PEL.CFG names
    std::vector<std::string> alsoThere;   // other names that belong in the folder
    bool inPlace;
    bool asNobody;                // root runs the save as nobody, in root's folder
    mode_t mode = 0644;
    bool refused = false;         // the save fails without a fault: the old file stays
};

void PrintTo(const SavePath& p, std::ostream* out) { *out << p.name; }

class SaveUnderStrace : public ::testing::TestWithParam<SavePath> {
protected:
    void SetUp() override {
        directory = Scenarios::makeTemporaryDirectory();
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override {
        chmod(directory.c_str(), 0700);
        Scenarios::removeDirectory(directory);
    }

    // The folder as the path needs it, with the old file.
    void arrange() {
        const SavePath& p = GetParam();
        chmod(directory.c_str(), 0755);
        DIR* folder = opendir(directory.c_str());
        ASSERT_NE(folder, nullptr);
        std::vector<std::string> names;
        while (const dirent* entry = readdir(folder))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(folder);
        for (const std::string& name : names)
            ASSERT_EQ(unlink((directory + "/" + name).c_str()), 0) << name;
        const std::string file = directory + "/" + p.fileName;
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(oldFile.data(), 1, oldFile.size(), f);
        std::fclose(f);
        if (std::strcmp(p.fileName, "PEL.CFG") != 0) {
            ASSERT_EQ(symlink(p.fileName, (directory + "/PEL.CFG").c_str()), 0);
        }
        for (const std::string& other : p.alsoThere) {
            ASSERT_EQ(link(file.c_str(), (directory + "/" + other).c_str()), 0);
        }
        ASSERT_EQ(chmod(file.c_str(), p.mode), 0);
        if (p.asNobody) {
            ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        } else if (p.inPlace && p.alsoThere.empty()) {
            ASSERT_EQ(chmod(directory.c_str(), 0555), 0);   // the user's own file, in a folder they cannot write
        }
    }

    // What is in the folder besides the names that belong there; the
    // replacement being written, after a kill, is named apart.
    void strayNames(std::string& stray, std::string& temporary) const {
        const SavePath& p = GetParam();
        DIR* folder = opendir(directory.c_str());
        if (!folder)
            return;
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "PEL.CFG" || name == p.fileName)
                continue;
            bool belongs = false;
            for (const std::string& other : p.alsoThere)
                belongs = belongs || name == other;
            if (belongs)
                continue;
            const std::string prefix = std::string(p.fileName) + ".";
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
                temporary += name + " ";
            else
                stray += name + " ";
        }
        closedir(folder);
    }

    std::string directory;
};

TEST_P(SaveUnderStrace, EveryCallOfTheSaveFailingOrKilledLeavesTheOldFileOrTheNew) {
    const SavePath& p = GetParam();
    if (p.asNobody && geteuid() != 0)
        GTEST_SKIP() << "root sets up a file of nobody's in a folder that is not";
    if (!p.asNobody && p.inPlace && p.alsoThere.empty() && geteuid() == 0)
        GTEST_SKIP() << "root writes in any folder";
    const std::string traceDirectory = Scenarios::makeTemporaryDirectory();
    const std::string trace = traceDirectory + "/trace";

    arrange();
    if (HasFatalFailure())
        return;
    const int clean = runTraced(directory, p.asNobody, {}, trace);
    ASSERT_TRUE(WIFEXITED(clean) && WEXITSTATUS(clean) == (p.refused ? 1 : 0)) << "without a fault";
    ASSERT_EQ(wholeFile(directory + "/PEL.CFG"), p.refused ? oldFile : newFile);
    const Programs::Stretch calls = callsOfTheSave(trace);
    ASSERT_GT(calls.inside.size(), 2u) << "no save found in the trace";
    std::vector<std::string> names;
    std::string sequence;
    for (const std::string& name : calls.inside) {
        sequence += name + " ";
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    std::printf("%s: the save's calls: %s\n", p.name, sequence.c_str());

    struct Fault {
        const char* name;
        std::string inject;   // after "SYSCALL:"
    };
    // ENOLCK: a file system without locks, for the lock of an in-place save.
    const Fault faults[] = {
        {"SIGKILL", "signal=SIGKILL"}, {"EIO", "error=EIO"},       {"ENOSPC", "error=ENOSPC"},
        {"EINTR", "error=EINTR"},      {"ENOLCK", "error=ENOLCK"},
    };
    int runs = 0, saved = 0, kept = 0;
    for (const std::string& call : names)
        for (const Fault& fault : faults)
            for (int n = 1; std::strcmp(fault.name, "ENOLCK") != 0 || call == "fcntl"; ++n) {
                const std::string what = call + " #" + std::to_string(n) + " " + fault.name;
                SCOPED_TRACE(what);
                arrange();
                if (HasFatalFailure())
                    return;
                const int before = calls.before.count(call) ? calls.before.at(call) : 0;
                const std::string when = std::to_string(before + n);
                const int status = runTraced(directory, p.asNobody,
                                             {"-e", "trace=" + call, "-e", "inject=" + call + ":" + fault.inject + ":when=" + when},
                                             trace);
                const std::string traced = wholeFile(trace);
                const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
                const bool reached = traced.find("(INJECTED)") != std::string::npos ||
                                     (killed && traced.find("killed by SIGKILL") != std::string::npos);
                if (!reached) {
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (p.refused ? 1 : 0))
                        << "a run the fault never reached ended otherwise";
                    break;
                }
                ++runs;
                const std::string bytes = wholeFile(directory + "/PEL.CFG");
                std::string stray, temporary;
                strayNames(stray, temporary);
                EXPECT_EQ(stray, "") << "left beside PEL.CFG";
                for (const std::string& other : p.alsoThere)
                    EXPECT_EQ(wholeFile(directory + "/" + other), bytes) << other << " is no longer the same file";
                if (killed) {
                    const bool tail = p.inPlace && bytes == newFile + oldFile.substr(newFile.size());
                    EXPECT_TRUE(bytes == oldFile || bytes == newFile || tail) << "a damaged PEL.CFG:\n" << bytes;
                    EXPECT_TRUE(temporary.empty() || !p.inPlace) << "a temporary file in place: " << temporary;
                    (bytes == oldFile ? kept : saved) += 1;
                    continue;
                }
                EXPECT_EQ(temporary, "") << "a temporary file left";
                ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
                const int code = WEXITSTATUS(status);
                if (std::strcmp(fault.name, "ENOLCK") == 0 && !p.refused) {
                    EXPECT_EQ(code, 0) << "a file system without locks fails the save";
                }
                if (code == 0) {
                    EXPECT_EQ(bytes, newFile) << "exit code 0 without the new file";
                    ++saved;
                } else if (code == 1) {
                    const bool syncFailedAfter = call == "fsync" && bytes == newFile;
                    EXPECT_TRUE(bytes == oldFile || syncFailedAfter) << "exit code 1 without the old file:\n" << bytes;
                    ++kept;
                } else {
                    ADD_FAILURE() << "exit code " << code;
                }
                // More than any save makes of one call: the loop would not end.
                if (n > 50) {
                    ADD_FAILURE() << "the call never stops being reached";
                    break;
                }
            }
    std::printf("%s: %d faults injected: %d runs with the new file, %d with the old\n", p.name, runs, saved, kept);
    Scenarios::removeDirectory(traceDirectory);
}

INSTANTIATE_TEST_SUITE_P(EveryWayASaveGoes, SaveUnderStrace,
                         ::testing::Values(SavePath{"replaced", "PEL.CFG", {}, false, false},
                                           SavePath{"in place, the folder read-only, as nobody", "PEL.CFG", {}, true, true},
                                           SavePath{"in place, the folder read-only", "PEL.CFG", {}, true, false},
                                           SavePath{"through a symbolic link", "real.cfg", {}, false, false},
                                           SavePath{"in place, a second hard link", "PEL.CFG", {"other.cfg"}, true, false},
                                           // Only in place could save it, and its old bytes cannot be read.
                                           SavePath{"refused, the file write-only, as nobody", "PEL.CFG", {}, true, true, 0200, true}),
                         [](const ::testing::TestParamInfo<SavePath>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
