// SPDX-License-Identifier: MIT
// build/pelcfg in a pseudo-terminal with a PEL.CFG that is no plain file,
// one too big to read while a break waits, and a save that fails: what the
// user sees on the terminal and how soon.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/e2e/pty_run.h"
#include "tests/e2e/terminal_run.h"
#include "tests/support/scenario.h"

namespace {

struct Folder : Scenarios::TemporaryDirectory {
    std::string pelCfg() const { return path + "/PEL.CFG"; }
};

PtyOptions optionsIn(const Folder& folder) {
    PtyOptions options;
    options.program = TerminalRun::program();
    options.directory = folder.path;
    return options;
}

// Where the main background shows in the preview: the main text (light grey
// by default) on the colour.
uint8_t previewAttribute(const PtyRun& run) { return run.screen().cell(5, 28).attribute; }

TEST(OddPelCfg, TheStartDoesNotWaitAndTheKeysReachTheProgram) {
    struct Case {
        const char* what;
        int (*make)(const char* path);
    } cases[] = {
        {"a FIFO", [](const char* path) { return mkfifo(path, 0644); }},
        {"a link to /dev/zero", [](const char* path) { return symlink("/dev/zero", path); }},
        {"a link to the terminal", [](const char* path) { return symlink("/dev/tty", path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        ASSERT_EQ(c.make(folder.pelCfg().c_str()), 0);
        PtyRun run(optionsIn(folder));
        ASSERT_TRUE(run.settle(3000)) << "no key wait at the start\n" << run.dump();
        EXPECT_EQ(previewAttribute(run), 0x07) << "not the default colours";
        run.type("c");
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(previewAttribute(run), 0x17) << "the key C did not reach the program";
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(run.exitCode(), 255);
    }
}

TEST(HugePelCfg, ABreakDuringTheLoadEndsTheRunAtOnce) {
    Folder folder;
    const int fd = open(folder.pelCfg().c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(4) << 30), 0);   // 4 GiB of NULs, sparse: seconds of reading
    close(fd);
    PtyRun run(optionsIn(folder));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(run.exited());
    const auto start = std::chrono::steady_clock::now();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitForExit(2000)) << "the load went on after the break";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);   // reading all of it takes many seconds
    EXPECT_EQ(run.exitCode(), 255);
    EXPECT_TRUE(run.screen().cursorVisible());
}

// A PEL.CFG past what 32-bit sizes and times hold (the build asks for
// 64-bit ones): one of 3 GiB, sparse, after its eleven lines, and one last
// changed in 2040. Each is read (its colours show) and saved over as any
// other, which leaves the plain new file.
TEST(LargeOrLatePelCfg, IsReadAndSavedOverAsAnyOther) {
    struct Case {
        const char* what;
        uint8_t mainBackground;
        off_t size;        // 0: as written
        time_t modified;   // 0: now
    } cases[] = {
        {"3 GiB", 2, off_t(3) << 30, 0},
        {"changed in 2040", 4, 0, 2208988800},   // 2040-01-01
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const uint8_t values[5] = {c.mainBackground, 14, 4, 15, 12};
        Scenarios::Scenario start;
        start.file = Scenarios::FileKind::Bytes;
        start.fileBytes = Scenarios::schemeFileBytes(values);
        Scenarios::writeStartFiles(start, folder.path);
        if (c.size) {
            ASSERT_EQ(truncate(folder.pelCfg().c_str(), c.size), 0);
        }
        if (c.modified) {
            const struct timespec times[2] = {{c.modified, 0}, {c.modified, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, folder.pelCfg().c_str(), times, 0), 0);
        }
        PtyRun run(optionsIn(folder));
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(previewAttribute(run), c.mainBackground << 4 | 14) << "not the file's colours";
        run.type("c");
        ASSERT_TRUE(run.settle());
        run.type("S");
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(run.exitCode(), 0);
        const uint8_t saved[5] = {static_cast<uint8_t>(c.mainBackground + 1), 14, 4, 15, 12};
        std::string bytes;
        ASSERT_TRUE(Scenarios::readWholeFile(folder.pelCfg(), bytes));
        EXPECT_EQ(bytes, Scenarios::schemeFileBytes(saved));
        EXPECT_EQ(Scenarios::strayFiles(folder.path), "");
    }
}

// After a failed save the user learns why, on standard error, once the
// terminal is theirs again; the screen keeps the failure display.
TEST(FailedSave, SaysWhyOnStandardErrorAfterTheTerminalIsHandedBack) {
    const std::string line = "pelcfg: cannot save PEL.CFG: " + std::string(strerror(EACCES));
    for (const bool toAFile : {false, true}) {
        SCOPED_TRACE(toAFile ? "standard error to a file" : "standard error on the terminal");
        Folder folder, elsewhere;
        const uint8_t values[5] = {2, 14, 4, 15, 12};
        Scenarios::Scenario start;
        start.file = Scenarios::FileKind::Bytes;
        start.fileBytes = Scenarios::schemeFileBytes(values);
        start.fileReadOnly = true;   // no write bits: not even root saves over it
        Scenarios::writeStartFiles(start, folder.path);
        PtyOptions options = optionsIn(folder);
        if (toAFile)
            options.stderrPath = elsewhere.path + "/stderr";
        PtyRun run(options);
        ASSERT_TRUE(run.settle());
        run.type("c");
        ASSERT_TRUE(run.settle());
        run.type("S");
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(run.exitCode(), 1);

        // The failure display, wherever the line below may have moved it.
        int shownOn = -1;
        for (int row = 0; row < 25 && shownOn < 0; ++row) {
            std::string text;
            for (int column = 28; column < 48; ++column)
                text += static_cast<char>(run.screen().cell(row, column).character);
            if (text == "Error saving PEL.CFG" && run.screen().cell(row, 28).attribute == 0x4F)
                shownOn = row;
        }
        EXPECT_GE(shownOn, 0) << run.dump();

        if (toAFile) {
            std::string written;
            ASSERT_TRUE(Scenarios::readWholeFile(options.stderrPath, written));
            EXPECT_EQ(written, line + "\n");
            EXPECT_EQ(run.output().find("cannot save"), std::string::npos);
        } else {
            // The last thing on the terminal, after it was handed back.
            const std::string& output = run.output();
            ASSERT_GE(output.size(), line.size() + 2);
            EXPECT_EQ(output.substr(output.size() - line.size() - 2), line + "\r\n");
            EXPECT_EQ(output.find("cannot save"), output.size() - line.size() - 2 + line.find("cannot save"))
                << "said more than once";
        }
    }
}

}  // namespace
