// SPDX-License-Identifier: MIT
#include "platform/memory/files.h"

#include <algorithm>
#include <cstring>

namespace Memory {

namespace {

// Serves one string as the file under whatever name is opened, with a single read position for all
// handles and a count of those still open.
std::string content;
size_t position;
uint16_t chunkSize;
int openCount;

int openRead(const char*) {
    position = 0;
    ++openCount;
    return 3;
}
uint16_t read(int, uint8_t* buffer, uint16_t size) {
    // With 10 bytes and chunks of 4, reads give 4, 4, 2, then 0 for the end. position never passes
    // the size, so the subtraction cannot wrap.
    const size_t n = std::min<size_t>({size, chunkSize, content.size() - position});
    std::memcpy(buffer, content.data() + position, n);
    position += n;
    return static_cast<uint16_t>(n);
}
void close(int) { --openCount; }
int noReplace(const char*) { return -1; }
bool noWrite(int, const uint8_t*, uint16_t) { return false; }
bool noCommit(int) { return false; }
void noAbandon(int) {}

const FileServices files = {openRead, read, close, noReplace, noWrite, noCommit, noAbandon};

}  // namespace

// The table is shared: another call also changes what an earlier reference reads.
const FileServices& fileServices(const std::string& bytes, uint16_t chunk) {
    content = bytes;
    position = 0;
    chunkSize = chunk;
    openCount = 0;
    return files;
}

bool allFilesClosed() { return openCount == 0; }

}  // namespace Memory
