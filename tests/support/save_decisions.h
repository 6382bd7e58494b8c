// SPDX-License-Identifier: MIT
// What the host tests of the DOS, the Windows and the POSIX save share:
// the run (the keys c S over an old PEL.CFG or none, on the in-memory
// console, over the file services under test), the two files, and the rule
// every outcome must keep.
#pragma once

#include <string>
#include <vector>

#include "platform/memory/console.h"
#include "tests/support/scenario.h"

namespace SaveDecisions {

// The old colours, with a line the writer never writes: no mix of the two
// files passes for either.
inline const std::string& oldFile() {
    static const uint8_t values[5] = {2, 14, 4, 15, 12};
    static const std::string bytes = Scenarios::schemeFileBytes(values) + "Kept from the last save.\r\n";
    return bytes;
}

// c moves the main background on, from the old file's colours or the defaults.
inline std::string newFile(bool overOldFile) {
    static const uint8_t fromOld[5] = {3, 14, 4, 15, 12}, fromDefaults[5] = {1, 7, 1, 7, 15};
    return Scenarios::schemeFileBytes(overOldFile ? fromOld : fromDefaults);
}

// "absent", "old", "new", or how many bytes of neither.
inline std::string describe(bool present, const std::string& bytes, bool overOldFile) {
    if (!present)
        return "absent";
    if (bytes == newFile(overOldFile))
        return "new";
    if (bytes == oldFile())
        return "old";
    return std::to_string(bytes.size()) + " bytes of neither";
}

// The exit code of the whole program after c S.
inline int runColourKeyAndSave(const FileServices& files) {
    Memory::reset();
    Memory::pushKey('c');
    Memory::pushKey('S');
    return Memory::runProgram(files);
}

// Exit 0 and the new PEL.CFG; exit 1 and the one there before (or still
// none); or, only where the old file was already gone, exit 1, no PEL.CFG
// and the new content whole in the temporary file; or, only where the
// failure came once the new file was in place (a sync after it), exit 1
// and the new file. "" when kept.
inline std::string breaksTheRule(bool overOldFile, int exitCode, const std::string& pelCfg, bool newInTemporary,
                                 bool failedOnceInPlace = false) {
    if ((exitCode == 0 && pelCfg == "new") || (exitCode == 1 && pelCfg == (overOldFile ? "old" : "absent")))
        return "";
    if (exitCode == 1 && pelCfg == "new" && failedOnceInPlace)
        return "";
    if (exitCode == 1 && overOldFile && pelCfg == "absent" && newInTemporary)
        return "";
    return "exit " + std::to_string(exitCode) + ", PEL.CFG " + pelCfg;
}

template <typename Call, size_t n>
std::string callList(const std::vector<Call>& calls, const char* const (&names)[n]) {
    std::string text;
    for (Call c : calls)
        text += std::string(text.empty() ? "" : " ") + names[static_cast<size_t>(c)];
    return text;
}

// Where the nth call of that kind falls among calls, 1-based; 0: nowhere.
template <typename Call>
int whereIs(const std::vector<Call>& calls, Call call, int occurrence = 1) {
    for (size_t i = 0, seen = 0; i < calls.size(); ++i)
        if (calls[i] == call && ++seen == static_cast<size_t>(occurrence))
            return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace SaveDecisions
