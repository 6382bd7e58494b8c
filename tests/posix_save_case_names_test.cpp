// SPDX-License-Identifier: MIT
// The POSIX save and load in a real folder whose names differ from PEL.CFG in
// case, on the host's case-sensitive file system. A game folder unpacked from
// DOS media or a zip may hold pel.cfg, which DOS finds when the game opens
// PEL.CFG. Where no PEL.CFG exists, the one name that differs from it only in
// case is read and saved, and keeps its name; where several do, none is
// taken: the defaults show, the save fails and says which, and every file
// stays as it was. Such a name is treated as PEL.CFG itself would be,
// whatever it is.
#include <gtest/gtest.h>

#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "colours/colour_file.h"
#include "colours/colour_scheme.h"
#include "platform/posix/files.h"
#include "tests/support/memory_run.h"

namespace {

std::string schemeFile(uint8_t mainBackground) {
    const uint8_t values[5] = {mainBackground, 14, 4, 15, 12};
    return Scenarios::schemeFileBytes(values);
}

// The defaults after the key C.
const std::string defaultsAfterC = [] {
    const uint8_t values[5] = {1, 7, 1, 7, 15};
    return Scenarios::schemeFileBytes(values);
}();

// The folder's regular files and links, name by name: the bytes, or
// "-> target" for a link, "(fifo)" for a FIFO.
std::map<std::string, std::string> folderNow() {
    std::map<std::string, std::string> found;
    DIR* folder = opendir(".");
    while (const dirent* entry = folder ? readdir(folder) : nullptr) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        lstat(name.c_str(), &st);
        std::string& what = found[name];
        if (S_ISLNK(st.st_mode)) {
            char target[256];
            const ssize_t n = readlink(name.c_str(), target, sizeof target);
            what = "-> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (S_ISFIFO(st.st_mode)) {
            what = "(fifo)";
        } else {
            Scenarios::readWholeFile(name, what);
        }
    }
    if (folder)
        closedir(folder);
    return found;
}

uint8_t loadedMainBackground() {
    ColourFile::initialise(Posix::fileServices());
    Colours::loadDefaultColours();
    ColourFile::loadColourFile();
    return Colours::colourScheme.mainBackground;
}

TEST(CaseOfTheName, TheOneNameThatMatchesIsReadAndSavedUnderItsOwnName) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> before;   // regular files: name and bytes
        const char* link = nullptr;   // pel.cfg as a link to this, where given
        bool linkOfAnotherUser = false;
        const char* fifo = nullptr;   // a FIFO of this name
        uint8_t loaded;               // the main background the start shows
        int exitCode;
        std::string reason;
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {
        {"pel.cfg alone", {{"pel.cfg", schemeFile(2)}}, nullptr, false, nullptr, 2, 0, "",
         {{"pel.cfg", schemeFile(3)}}},
        {"Pel.Cfg alone", {{"Pel.Cfg", schemeFile(5)}}, nullptr, false, nullptr, 5, 0, "",
         {{"Pel.Cfg", schemeFile(6)}}},
        {"PEL.CFG beside pel.cfg", {{"PEL.CFG", schemeFile(2)}, {"pel.cfg", schemeFile(9)}}, nullptr, false, nullptr,
         2, 0, "", {{"PEL.CFG", schemeFile(3)}, {"pel.cfg", schemeFile(9)}}},
        {"pel.cfg and Pel.Cfg", {{"pel.cfg", schemeFile(2)}, {"Pel.Cfg", schemeFile(9)}}, nullptr, false, nullptr, 0,
         1, "Pel.Cfg and pel.cfg both stand for it; keep one",
         {{"pel.cfg", schemeFile(2)}, {"Pel.Cfg", schemeFile(9)}}},
        {"three of them", {{"pel.cfg", schemeFile(2)}, {"Pel.Cfg", schemeFile(9)}, {"PEL.cfg", schemeFile(4)}},
         nullptr, false, nullptr, 0, 1, "PEL.cfg, Pel.Cfg and others stand for it; keep one",
         {{"pel.cfg", schemeFile(2)}, {"Pel.Cfg", schemeFile(9)}, {"PEL.cfg", schemeFile(4)}}},
        {"names of other lengths or letters do not count",
         {{"pel.cfg~", schemeFile(2)}, {"pel.cf", schemeFile(4)}, {"pel_cfg", schemeFile(5)}}, nullptr, false, nullptr,
         0, 0, "",
         {{"pel.cfg~", schemeFile(2)}, {"pel.cf", schemeFile(4)}, {"pel_cfg", schemeFile(5)},
          {"PEL.CFG", defaultsAfterC}}},
        {"pel.cfg, a link of the user's", {{"colours", schemeFile(7)}}, "colours", false, nullptr, 7, 0, "",
         {{"colours", schemeFile(8)}, {"pel.cfg", "-> colours"}}},
        {"pel.cfg, a link of another user's", {{"colours", schemeFile(7)}}, "colours", true, nullptr, 7, 1,
         "it is a link that another user owns", {{"colours", schemeFile(7)}, {"pel.cfg", "-> colours"}}},
        {"pel.cfg, a FIFO", {}, nullptr, false, "pel.cfg", 0, 1, "it is not a regular file", {{"pel.cfg", "(fifo)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.linkOfAnotherUser && geteuid() != 0)
            continue;   // only root can make one
        const Scenarios::TemporaryWorkingDirectory folder;
        for (const auto& file : c.before) {
            FILE* f = fopen(file.first.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fwrite(file.second.data(), 1, file.second.size(), f);
            fclose(f);
        }
        if (c.link) {
            ASSERT_EQ(symlink(c.link, "pel.cfg"), 0);
            if (c.linkOfAnotherUser) {
                ASSERT_EQ(lchown("pel.cfg", 65534, 65534), 0);
            }
        }
        if (c.fifo) {
            ASSERT_EQ(mkfifo(c.fifo, 0644), 0);
        }

        EXPECT_EQ(loadedMainBackground(), c.loaded);
        Scenarios::Scenario s;
        s.keys = {{Scenarios::Key::Character, 'c'}, {Scenarios::Key::Character, 'S'}};
        const MemoryRun::Result r = MemoryRun::run(s);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(Posix::saveFailure() ? Posix::saveFailure() : "", c.reason);
        EXPECT_EQ(folderNow(), c.after);
    }
}

}  // namespace
