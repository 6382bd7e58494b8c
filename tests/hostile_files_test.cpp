// SPDX-License-Identifier: MIT
// Colour files that no writer would make: they load by the reading rules,
// in bounded time and memory.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "colours/colour_file.h"
#include "platform/posix/files.h"
#include "tests/support/memory_files.h"
#include "tests/support/memory_run.h"
#include "tests/support/reference_reader.h"
#include "tests/support/scheme_printer.h"
#include "tests/support/scenario.h"

namespace {

using namespace std::string_literals;

std::string schemeFile(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e) {
    const uint8_t values[5] = {a, b, c, d, e};
    return Scenarios::schemeFileBytes(values);
}

const Colours::ColourScheme defaults = {0, 7, 1, 7, 15};

TEST(HostileFiles, CtrlZInEveryPosition) {
    const std::string base = schemeFile(2, 14, 4, 15, 12);
    const size_t lastValue = base.size() - 4;   // where "12\r\n" starts
    for (size_t at = 0; at <= base.size(); ++at) {
        const std::string bytes = base.substr(0, at) + '\x1A' + base.substr(at);
        const Colours::ColourScheme loaded = MemoryFiles::load(bytes);
        EXPECT_EQ(loaded, Reference::readColourFile(bytes).scheme()) << "Ctrl-Z at " << at;
        Colours::ColourScheme explicitly = {2, 14, 4, 15, 12};
        if (at <= lastValue)
            explicitly = defaults;   // a value line left empty
        else if (at == lastValue + 1)
            explicitly = {2, 14, 4, 15, 1};   // the last value line ends at the Ctrl-Z
        EXPECT_EQ(loaded, explicitly) << "Ctrl-Z at " << at;
    }
}

TEST(HostileFiles, OddBytesAndLineEnds) {
    const std::string good = schemeFile(2, 14, 4, 15, 12);
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        Colours::ColourScheme expected;
    } cases[] = {
        {"CR only", replaced(good, "\r\n", "\r"), {2, 14, 4, 15, 12}},
        {"LF only", replaced(good, "\r\n", "\n"), defaults},
        {"no line ends at all", replaced(good, "\r\n", ""), defaults},
        {"NUL and 0xFF in the header and labels",
         "\0\xFF\0\r\n\xFF\r\n3\r\n\0\r\n3\r\n\r\n3\r\n\r\n3\r\n\r\n3"s, {3, 3, 3, 3, 3}},
        {"NUL after a value", replaced(good, "14\r\n", "14\0\r\n"s), defaults},
        {"0xFF before a value", replaced(good, "\r\n4\r\n", "\r\n\xFF" "4\r\n"), defaults},
        {"only NULs", std::string(4096, '\0'), defaults},
        {"only CRs", std::string(4096, '\r'), defaults},
        {"only Ctrl-Z", std::string(10, '\x1A'), defaults},
        {"lines after line 11", good + "more\r\n$zz\r\n\x1A\xFF", {2, 14, 4, 15, 12}},
    };
    for (const Case& c : cases) {
        const Colours::ColourScheme loaded = MemoryFiles::load(c.bytes);
        EXPECT_EQ(loaded, c.expected) << c.what;
        EXPECT_EQ(loaded, Reference::readColourFile(c.bytes).scheme()) << c.what;
    }
}

// Real files through the terminal build's file services, counting what is read.
struct CountingFiles {
    static inline uint64_t bytesRead;
    static uint16_t read(int handle, uint8_t* buffer, uint16_t size) {
        const uint16_t n = Posix::fileServices().read(handle, buffer, size);
        bytesRead += n;
        return n;
    }
    static FileServices services() {
        FileServices files = Posix::fileServices();
        files.read = read;
        bytesRead = 0;
        return files;
    }
};

// Each test in a fresh folder of its own, as the current directory.
class InAFolder : public ::testing::Test {
protected:
    Scenarios::TemporaryWorkingDirectory folder;
    const std::string path = folder.path() + "/PEL.CFG";
};

class BigFiles : public InAFolder {
protected:
    // Writes the head, then makes the file `total` bytes long with zeros
    // (sparse, so no disk is used).
    void makeFile(const std::string& head, off_t total) {
        const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(ftruncate(fd, total), 0);
        close(fd);
    }
    Colours::ColourScheme loadTimed(double& seconds) {
        static FileServices files;
        files = CountingFiles::services();
        ColourFile::initialise(files);
        Colours::loadDefaultColours();
        const auto start = std::chrono::steady_clock::now();
        ColourFile::loadColourFile();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return Colours::colourScheme;
    }
    static long maxRssKb() {
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }
};

constexpr off_t hundredsOfMegabytes = 300 * 1024 * 1024;

TEST_F(BigFiles, ReadingStopsAfterLineEleven) {
    makeFile(schemeFile(2, 14, 4, 15, 12), hundredsOfMegabytes);
    double seconds;
    EXPECT_EQ(loadTimed(seconds), (Colours::ColourScheme{2, 14, 4, 15, 12}));
    EXPECT_LE(CountingFiles::bytesRead, 4096u) << "read far past line 11";
}

TEST_F(BigFiles, OneHugeLineIsReadThroughInBoundedMemory) {
    const long rssBefore = maxRssKb();
    makeFile("", hundredsOfMegabytes);   // one line of 300 MB of NULs: no line end anywhere
    double seconds;
    EXPECT_EQ(loadTimed(seconds), defaults);
    EXPECT_EQ(CountingFiles::bytesRead, static_cast<uint64_t>(hundredsOfMegabytes));
    EXPECT_LT(seconds, 30.0);
    EXPECT_LT(maxRssKb() - rssBefore, 16 * 1024) << "memory grew with the file";
    std::printf("300 MB single line: %.2f s\n", seconds);
}

TEST_F(BigFiles, AHugeLabelLineKeepsTheValuesAfterIt) {
    std::string head = "header\r\n" + std::string(20 * 1024 * 1024, 'x') + "\r\n5\r\n";
    head += "l\r\n6\r\nl\r\n7\r\nl\r\n8\r\nl\r\n9\r\n";
    makeFile(head, static_cast<off_t>(head.size()));
    double seconds;
    EXPECT_EQ(loadTimed(seconds), (Colours::ColourScheme{5, 6, 7, 8, 9}));
}

// A break while a huge file is read: the reading stops at the next block
// and the run ends with the break's exit code at once.
struct StopAfterReads {
    static inline unsigned reads, limit;
    static bool raised() { return ++reads > limit; }
};

TEST_F(BigFiles, ABreakStopsTheReadingAtOnce) {
    makeFile("", hundredsOfMegabytes);
    StopAfterReads::reads = 0;
    StopAfterReads::limit = 100;
    Posix::setReadStop(StopAfterReads::raised);
    double seconds;
    const Colours::ColourScheme loaded = loadTimed(seconds);
    Posix::setReadStop(nullptr);
    EXPECT_EQ(loaded, defaults);
    EXPECT_EQ(CountingFiles::bytesRead, 100u * 512u) << "read on after the break";
}

bool memoryBreakAfterReads() {
    if (++StopAfterReads::reads == StopAfterReads::limit)
        Memory::state().breakFlag = true;
    return Memory::consoleDevice().breakRaised();
}

TEST_F(BigFiles, ABreakDuringTheLoadEndsTheRunWithItsCode) {
    makeFile("", hundredsOfMegabytes);
    StopAfterReads::reads = 0;
    StopAfterReads::limit = 50;
    Posix::setReadStop(memoryBreakAfterReads);
    const auto start = std::chrono::steady_clock::now();
    const MemoryRun::Result r = MemoryRun::run(Scenarios::Scenario{});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Posix::setReadStop(nullptr);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(StopAfterReads::reads, StopAfterReads::limit) << "the file was read on after the break";
    EXPECT_LT(seconds, 1.0);
}

// Whatever PEL.CFG is, if it is not a regular file it counts as a file that
// cannot be opened: nothing is read from it, and the start does not wait.
using OddFiles = InAFolder;

TEST_F(OddFiles, OnlyARegularFileIsRead) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // A user's keys, waiting on a terminal that PEL.CFG is a link to.
    const std::string keys = "typed keys\r";
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    // The kernel hands them to the terminal's side a moment after the
    // write, later on a busy machine: only keys that are there can be taken.
    int arrived = 0;
    for (int tries = 0; tries < 2000 && arrived < static_cast<int>(keys.size()); ++tries) {
        ASSERT_EQ(ioctl(slave, FIONREAD, &arrived), 0);
        if (arrived < static_cast<int>(keys.size()))
            usleep(1000);
    }
    ASSERT_EQ(arrived, static_cast<int>(keys.size())) << "the keys never reached the terminal";

    struct Case {
        const char* what;
        void (*make)(const char* slaveName);
    } cases[] = {
        {"a FIFO", [](const char*) { ASSERT_EQ(mkfifo("PEL.CFG", 0644), 0); }},
        {"a link to /dev/zero", [](const char*) { ASSERT_EQ(symlink("/dev/zero", "PEL.CFG"), 0); }},
        {"a link to a terminal", [](const char* name) { ASSERT_EQ(symlink(name, "PEL.CFG"), 0); }},
        {"a folder", [](const char*) { ASSERT_EQ(mkdir("PEL.CFG", 0755), 0); }},
        {"a link to a folder", [](const char*) { ASSERT_EQ(symlink(".", "PEL.CFG"), 0); }},
        {"a socket",
         [](const char*) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address = {};
             address.sun_family = AF_UNIX;
             strcpy(address.sun_path, "PEL.CFG");
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(slaveName.c_str());
        // In a child, so that a load that waits for ever ends by the alarm.
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(5);
            static FileServices files;
            files = CountingFiles::services();
            ColourFile::initialise(files);
            Colours::colourScheme.mainBackground = 9;
            ColourFile::loadColourFile();
            _exit(CountingFiles::bytesRead == 0 && Colours::colourScheme.mainBackground == 9 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "the load was still waiting after 5 s";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the load read from it";
        struct stat found;
        if (lstat("PEL.CFG", &found) == 0 && S_ISDIR(found.st_mode))
            rmdir("PEL.CFG");
        else
            unlink("PEL.CFG");
    }
    // The keys are still there for the program that reads the terminal.
    int waiting = 0;
    ASSERT_EQ(ioctl(slave, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, static_cast<int>(keys.size())) << "the load took the user's keys";
    close(master);
    close(slave);
}

}  // namespace
