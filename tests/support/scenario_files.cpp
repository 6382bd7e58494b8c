// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/scenario.h"

namespace Scenarios {

namespace {

// Makes file bytes readable in a failure message: "A", CR, LF and byte 0x80 come out as A\r\n\x80.
// The loop variable is unsigned so that bytes from 0x80 up format as two hex digits; a negative
// value would be widened and print as eight. The longest escape is four characters, which fits the
// buffer with its terminator.
std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char buffer[8];
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c >= 32 && c < 127) out += static_cast<char>(c);
        else { std::snprintf(buffer, sizeof buffer, "\\x%02X", c); out += buffer; }
    }
    return out;
}

}  // namespace

std::string makeTemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the unique name over the six X characters,
    // which have to end the pattern, so it needs this writable string and not a literal.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pelcfg-test-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

void removeDirectory(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "/" + name;
            struct stat st;
            // lstat looks at the entry itself, so a symbolic link to a directory is unlinked like
            // a file and the walk never empties the directory it points to.
            if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                // A subdirectory left without read, write or search permission could not be listed
                // or emptied, so its owner rights are restored before descending.
                chmod(child.c_str(), 0700);
                removeDirectory(child);
            } else {
                unlink(child.c_str());
            }
        }
        closedir(dir);
    }
    // rmdir only takes an empty directory, so it comes after the loop has removed the children.
    rmdir(path.c_str());
}

TemporaryDirectory::TemporaryDirectory() : path(makeTemporaryDirectory()) {}

TemporaryDirectory::~TemporaryDirectory() {
    // HasFailure covers the test running now, with fatal and non-fatal failures alike, so the
    // object has to go out of scope inside the test it serves.
    if (::testing::Test::HasFailure())
        std::printf("Kept for a look after the failure: %s\n", path.c_str());
    else
        removeDirectory(path);
}

// The directory member already exists when this body starts, so only the switch is left to do. The
// old path is noted before chdir, since getcwd would afterwards give the new one.
TemporaryWorkingDirectory::TemporaryWorkingDirectory() {
    char here[4096];
    if (!getcwd(here, sizeof here)) {
        std::perror("getcwd");
        std::abort();
    }
    previous = here;
    if (chdir(directory.path.c_str()) != 0) {
        std::perror("chdir");
        std::abort();
    }
}

// Back out first: the directory member goes only after this body.
TemporaryWorkingDirectory::~TemporaryWorkingDirectory() {
    if (chdir(previous.c_str()) != 0) {
        std::perror("chdir back");
        std::abort();
    }
}

std::string strayFiles(const std::string& directory) {
    std::string names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "PEL.CFG")
                names += name + " ";
        }
        closedir(dir);
    }
    return names;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Replaces whatever the caller's string held. An empty file gives "" and true, so callers can
    // tell it from one that cannot be opened.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void writeStartFiles(const Scenario& s, const std::string& directory) {
    const std::string path = directory + "/PEL.CFG";
    if (s.file == FileKind::Bytes) {
        std::ofstream out(path, std::ios::binary);
        out << s.fileBytes;
    } else if (s.file == FileKind::Directory) {
        mkdir(path.c_str(), 0755);
    }
    // Comes last because a file with mode 0444 could not ordinarily be opened for writing its
    // start bytes.
    if (s.fileReadOnly)
        chmod(path.c_str(), 0444);
}

std::string checkSavedFile(const Scenario& s, const std::string& directory) {
    const std::string path = directory + "/PEL.CFG";
    struct stat st;
    // st is filled only when stat succeeds, so the mode checks below first need exists or a
    // successful read.
    const bool exists = stat(path.c_str(), &st) == 0;
    std::string bytes;
    switch (s.saved) {
    case Saved::None:
        return exists ? "PEL.CFG exists, expected none" : "";
    case Saved::Unchanged:
        if (s.file == FileKind::None)
            return exists ? "PEL.CFG exists, expected none as at the start" : "";
        if (s.file == FileKind::Directory)
            return exists && S_ISDIR(st.st_mode) ? "" : "the directory PEL.CFG is gone";
        if (!readWholeFile(path, bytes))
            return "PEL.CFG is missing, expected it unchanged";
        if (bytes != s.fileBytes)
            return "PEL.CFG changed: \"" + printable(bytes) + "\"";
        // 0222 covers the write bits of owner, group and others: 0444 leaves 0 and passes, while
        // 0644 leaves 0200 and is reported.
        if (s.fileReadOnly && (st.st_mode & 0222) != 0)
            return "PEL.CFG lost its read-only mode";
        return "";
    case Saved::Bytes:
        if (!readWholeFile(path, bytes))
            return "PEL.CFG is missing";
        if (bytes != s.savedBytes)
            return "PEL.CFG is \"" + printable(bytes) + "\", expected \"" + printable(s.savedBytes) + "\"";
        return "";
    }
    return "";
}

}  // namespace Scenarios
