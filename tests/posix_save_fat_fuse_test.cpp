// SPDX-License-Identifier: MIT
// The POSIX save in a FAT folder mounted through FUSE (fusefat), on a real
// image, as a USB stick or a DOS partition may be: the file system keeps no
// modes or owners, shows the same ones for every file, and refuses chmod and
// chown. A save works there as cp and mv do, with and without an old PEL.CFG;
// once the mount is gone, the image (read with mtools) holds the new PEL.CFG
// and nothing beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/files.h"
#include "tests/support/memory_run.h"
#include "tests/support/programs.h"

namespace {

const uint8_t oldValues[5] = {2, 14, 4, 15, 12};
const std::string oldFile = Scenarios::schemeFileBytes(oldValues);

// A tool's exit code, or -1.
int runTool(const std::vector<std::string>& words, std::string* output = nullptr) {
    const int status = Programs::run(words, output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the save in the mount saw; written back by the child that mounts.
struct Report {
    char skipped[200];   // why FUSE cannot be used here; "" where it could
    int exitCode;
    char reason[128];
    char stray[256];
};

bool mounted(const std::string& at, const std::string& above) {
    struct stat mount, parent;
    return stat(at.c_str(), &mount) == 0 && stat(above.c_str(), &parent) == 0 && mount.st_dev != parent.st_dev;
}

// In a child: mounts the image with fusefat (in a mount namespace of its
// own, where it may make one, so that no mount outlives the test), runs
// the save in the mount, unmounts it and waits for fusefat to end, so that
// the image is whole before anyone reads it.
Report saveOnTheImage(const std::string& folder) {
    const std::string image = folder + "/fat.img", mountPoint = folder + "/mnt";
    Report report = {};
    report.exitCode = -1;
    int channel[2];
    if (pipe(channel) != 0 || mkdir(mountPoint.c_str(), 0755) != 0) {
        snprintf(report.reason, sizeof report.reason, "test setup: %s", strerror(errno));
        return report;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const bool ownNamespace = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const int fuse = open("/dev/fuse", O_RDWR);
        if (fuse < 0) {
            snprintf(report.skipped, sizeof report.skipped, "/dev/fuse cannot be opened: %s", strerror(errno));
        } else {
            close(fuse);
            const pid_t daemon = fork();
            if (daemon == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);   // never outlives the test
                const int none = open("/dev/null", O_RDWR);
                dup2(none, 0);
                dup2(none, 1);
                dup2(none, 2);
                execl(PELCFG_FUSEFAT, PELCFG_FUSEFAT, "-f", "-o", "rw+", image.c_str(), mountPoint.c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            bool ended = false;
            for (int waited = 0; waited < 5000 && !mounted(mountPoint, folder); waited += 10) {
                if (waitpid(daemon, &status, WNOHANG) == daemon) {
                    ended = true;
                    break;
                }
                usleep(10000);
            }
            if (!mounted(mountPoint, folder)) {
                snprintf(report.skipped, sizeof report.skipped, "fusefat could not mount the image (%s)",
                         ended ? "it ended" : "no mount after 5 s");
                if (!ended) {
                    kill(daemon, SIGKILL);
                    waitpid(daemon, &status, 0);
                }
            } else {
                if (chdir(mountPoint.c_str()) == 0) {
                    Scenarios::Scenario s;
                    s.keys = {{Scenarios::Key::Character, 'c'}, {Scenarios::Key::Character, 'S'}};
                    report.exitCode = MemoryRun::run(s).exitCode;
                    snprintf(report.reason, sizeof report.reason, "%s", Posix::saveFailure() ? Posix::saveFailure() : "");
                    snprintf(report.stray, sizeof report.stray, "%s", Scenarios::strayFiles(".").c_str());
                }
                if (chdir(folder.c_str()) != 0 ||
                    (ownNamespace ? umount2(mountPoint.c_str(), 0)
                                  : runTool({PELCFG_FUSERMOUNT, "-u", mountPoint})) != 0)
                    kill(daemon, SIGTERM);
                waitpid(daemon, &status, 0);
            }
        }
        const bool sent = write(channel[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    size_t got = 0;
    ssize_t n;
    while (got < sizeof report && (n = read(channel[0], reinterpret_cast<char*>(&report) + got, sizeof report - got)) > 0)
        got += static_cast<size_t>(n);
    close(channel[0]);
    waitpid(child, nullptr, 0);
    if (got != sizeof report)
        snprintf(report.reason, sizeof report.reason, "the child that mounts sent no report");
    return report;
}

TEST(FatFolderThroughFuse, SavesWithAndWithoutAnOldPelCfg) {
    for (const bool withOldFile : {false, true}) {
        SCOPED_TRACE(withOldFile ? "an old PEL.CFG" : "no PEL.CFG yet");
        const Scenarios::TemporaryDirectory folder;
        const std::string image = folder.path + "/fat.img";
        ASSERT_EQ(runTool({PELCFG_MKFS_FAT, "-C", image, "1440"}), 0);
        if (withOldFile) {
            const std::string old = folder.path + "/old";
            FILE* f = fopen(old.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fwrite(oldFile.data(), 1, oldFile.size(), f);
            fclose(f);
            ASSERT_EQ(runTool({PELCFG_MCOPY, "-i", image, old, "::PEL.CFG"}), 0);
            unlink(old.c_str());
        }

        const Report report = saveOnTheImage(folder.path);
        if (report.skipped[0])
            GTEST_SKIP() << "FUSE cannot be used here: " << report.skipped;
        EXPECT_EQ(report.exitCode, 0) << report.reason;
        EXPECT_STREQ(report.reason, "");
        EXPECT_STREQ(report.stray, "") << "left beside PEL.CFG in the mount";

        // The image itself, with the mount gone.
        std::string names, saved;
        EXPECT_EQ(runTool({PELCFG_MDIR, "-b", "-i", image, "::"}, &names), 0);
        EXPECT_EQ(names, "::/PEL.CFG\n");
        EXPECT_EQ(runTool({PELCFG_MCOPY, "-n", "-i", image, "::PEL.CFG", "-"}, &saved), 0);
        // C steps the main background: from the old file's 2, or from the default 0.
        const uint8_t fromOld[5] = {3, 14, 4, 15, 12}, fromDefaults[5] = {1, 7, 1, 7, 15};
        EXPECT_EQ(saved, Scenarios::schemeFileBytes(withOldFile ? fromOld : fromDefaults));
    }
}

}  // namespace
