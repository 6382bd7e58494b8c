// SPDX-License-Identifier: MIT
// FEEDKEYS [option [option]] dir program, each option one of /BEFORE:ff,
// /AFTER:ff, /FAIL:ff, /IGNORE:ff or /ABORT:ff, with :n after it or not:
// runs program with a scripted keyboard and records the screen.
//
// In dir: KEYS.DAT, the key words to type (snapshot_format.h); FOUND.DAT,
// if present, the screen and cursor to put up before the start. Written to
// dir: START.DAT just before the program starts, WAIT.DAT when it asks for
// a key that the script no longer has (with the answers of its INT 23h and
// INT 24h handlers; it is then ended, exit code 254), END.DAT after it has
// ended. The exit code is the program's. The program starts with BREAK ON.
//
// The keys go through the BIOS's own keyboard buffer: whenever the program
// asks INT 16h for a key and the buffer is empty, the next key of the
// script is put there and the BIOS answers as it would for a typed key.
// Ctrl-Break is raised as the BIOS raises it.
//
// With /BEFORE:ff or /AFTER:ff (ff: an INT 21h function in hex, such as 3C
// create, 36 free space, 40 write, 3E close, 41 delete, 56 rename, 5B
// create new) Ctrl-Break also comes
// in the middle of a save: the save begins with the program's first create,
// and at the program's first call of function ff from there on (a write
// only to a handle above 4) the break is raised just before DOS gets the
// call, or just after DOS has answered it. END.DAT then says at which of
// the save's calls the break came, and lists the first calls of the save.
//
// With /FAIL:ff, /IGNORE:ff or /ABORT:ff every call of function ff in the
// save meets a critical error, as a failing disk would raise it: instead
// of passing the call on, FEEDKEYS calls INT 24h the way DOS does (AH: the
// kind of error and the answers allowed, Fail, Retry and Ignore with
// /FAIL, only Ignore with /IGNORE, only Retry with /ABORT; AL the drive,
// DI the error code, BP:SI a device header) and does what DOS does with
// the answer in AL, turning an answer not allowed into Fail (Ignore,
// Retry) or Abort (Fail): Fail returns the call with CF set and error 83;
// Ignore returns it as done without doing it (a write as written whole, a
// read as reading nothing; an open or a create, where DOS would carry on
// with the directory sector it has, is passed on to DOS); Retry passes it
// on to DOS; Abort ends the program as DOS does, through its terminate
// address, with exit code 253. END.DAT says at which call the error first
// came and what the answer was.
//
// With :n (decimal) after ff, only from the save's nth call of function
// ff on: the nth write meets the break, or the disk fails from its nth
// write on. Two options give two such events in one save, say an ignored
// delete and then a failing write (/IGNORE:41 /FAIL:40:3); where both
// would meet one call, the second option's takes it. END.DAT also says at
// which call the second option's event first came, and the answer there.
#include "platform/dos/dos_calls.h"
#include "tests/dos/dos_tool.h"
#include "tests/dos/snapshot_format.h"
#include "tests/dos/tool_calls.h"

extern "C" {
// The asm side, feedkeys_hook.S.
void keyboardHook();
Dos::FarPointer originalKeyboard;
uint8_t requestedFunction;
uint8_t hookStack[2048];
uint32_t execStackPointer;
void beforeKeyRequest();

void dosHook();
Dos::FarPointer originalDos;
uint16_t requestAx, requestBx, requestCx;
uint8_t raiseAfterDos;
// Set by beforeDosRequest: the call returns with answerAx and CF as
// answerCarry, without DOS.
uint8_t answerInstead, answerCarry;
uint16_t answerAx;
// Set by beforeDosRequest: DOS ends the program instead (Abort).
uint8_t abortInstead;
uint8_t dosHookStack[1024];
void beforeDosRequest();
void afterDosRequest();
}

namespace {

uint16_t keys[SnapshotFormat::maximumKeys];
uint16_t keyCount;
uint16_t nextKey;
bool endedWhileWaiting;
uint8_t buffer[SnapshotFormat::fileSize];

// What comes at a DOS call of the save, when anything is asked for.
struct SaveEvent {
    enum Kind : uint8_t { BreakBefore, BreakAfter, FailingDisk, IgnoreOnlyDisk, RetryOnlyDisk } kind;
    uint8_t function;   // 0: none
    uint8_t from;       // the save's first call of function it meets, 1-based
    uint8_t seen;       // calls of function in the save so far
    uint8_t atCall, reply;   // where it first came among the save's calls, and INT 24h's answer there
};
SaveEvent saveEvents[2];
bool saveBegun;
uint8_t saveCalls[SnapshotFormat::saveCallsLogged];
uint8_t saveCallCount;   // calls of the save so far
uint8_t breakAtCall;   // 1-based among the save's calls; 0: not yet
uint8_t criticalErrorAtCall, criticalErrorReply;
// The program's own INT 21h 4Ch, and the vectors it left.
bool exitCallSeen;
Dos::FarPointer exitCallVectors[3];
constexpr uint8_t handedBackVectors[3] = {0x1B, 0x23, 0x24};
char dataDirectory[64];
char path[80];

const char* dataFile(const char* name) {
    uint8_t n = 0;
    for (const char* d = dataDirectory; *d; ++d)
        path[n++] = *d;
    while (*name)
        path[n++] = *name++;
    path[n] = '\0';
    return path;
}

// Bytes read, or -1 when the file cannot be opened.
int32_t readFile(const char* name, void* data, uint16_t size) {
    const int32_t handle = Dos::call(0x3D00, 0, 0, dataFile(name));
    if (handle < 0)
        return -1;
    const int32_t count = Dos::call(0x3F00, static_cast<uint16_t>(handle), size, data);
    Dos::call(0x3E00, static_cast<uint16_t>(handle), 0, nullptr);
    return count;
}

bool writeFile(const char* name, const void* data, uint16_t size) {
    const int32_t handle = Dos::call(0x3C00, 0, 0, dataFile(name));
    if (handle < 0)
        return false;
    const bool written = Dos::call(0x4000, static_cast<uint16_t>(handle), size, data) == size;
    return Dos::call(0x3E00, static_cast<uint16_t>(handle), 0, nullptr) >= 0 && written;
}

struct Layout {
    uint8_t mode, columns, page;
    uint16_t segment, start;
    bool text() const { return mode <= 3 || mode == 7; }
};

Layout layout() {
    Dos::Registers r;
    r.h.ah = 0x0F;
    Dos::interrupt<0x10>(r);
    Layout l;
    l.mode = static_cast<uint8_t>(r.h.al & 0x7F);
    l.columns = r.h.ah;
    l.page = r.h.bh;
    l.segment = l.mode == 7 ? 0xB000 : 0xB800;
    l.start = Dos::peekWord(Dos::biosDataSegment, 0x4E);
    return l;
}

void putWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// What the handlers of the program under test answer, asked directly
// (DOSBox's DOS never raises INT 24h itself).
uint8_t criticalErrorAnswer(uint8_t allowed) {
    Dos::Registers r;
    r.h.ah = allowed;
    r.h.al = 0x02;   // drive C
    r.x.di = 0x0000;   // write-protected
    r.x.si = r.x.bp = 0;
    r.x.ds = r.x.es = Dos::ourSegment();
    ToolCalls::interrupt24WithSegments(r);
    return r.h.al;
}

struct HandlerAnswers {
    uint8_t criticalError, criticalErrorIgnoreOnly, controlCReturned;
} answers;

void askHandlers() {
    answers.criticalError = criticalErrorAnswer(0x38);
    answers.criticalErrorIgnoreOnly = criticalErrorAnswer(0x20);
    Dos::Registers r;
    Dos::interrupt<0x23>(r);   // DOS's own handler would end the program here
    answers.controlCReturned = 1;
}

void takeSnapshot(const char* name, SnapshotFormat::Kind kind, uint16_t exitStatus) {
    const Layout l = layout();
    for (uint8_t i = 0; i < SnapshotFormat::headerSize; ++i)
        buffer[i] = 0;
    buffer[0] = 'S';
    buffer[1] = 'N';
    buffer[2] = 'A';
    buffer[3] = 'P';
    buffer[SnapshotFormat::kindAt] = kind;
    buffer[SnapshotFormat::modeAt] = l.mode;
    buffer[SnapshotFormat::columnsAt] = l.columns;
    buffer[SnapshotFormat::pageAt] = l.page;
    Dos::Registers r;
    r.h.ah = 0x03;
    r.h.bh = l.page;
    Dos::interrupt<0x10>(r);
    buffer[SnapshotFormat::cursorColumnAt] = r.h.dl;
    buffer[SnapshotFormat::cursorRowAt] = r.h.dh;
    putWord(buffer + SnapshotFormat::cursorShapeAt, r.x.cx);
    const Dos::FarPointer breakVector = Dos::vector(0x1B);
    putWord(buffer + SnapshotFormat::breakVectorAt, breakVector.offset);
    putWord(buffer + SnapshotFormat::breakVectorAt + 2, breakVector.segment);
    putWord(buffer + SnapshotFormat::exitCodeAt, exitStatus);   // code, then type
    Dos::interrupt<0x11>(r);
    putWord(buffer + SnapshotFormat::equipmentAt, r.x.ax);
    const Dos::FarPointer controlCVector = Dos::vector(0x23), criticalErrorVector = Dos::vector(0x24);
    putWord(buffer + SnapshotFormat::controlCVectorAt, controlCVector.offset);
    putWord(buffer + SnapshotFormat::controlCVectorAt + 2, controlCVector.segment);
    putWord(buffer + SnapshotFormat::criticalErrorVectorAt, criticalErrorVector.offset);
    putWord(buffer + SnapshotFormat::criticalErrorVectorAt + 2, criticalErrorVector.segment);
    buffer[SnapshotFormat::breakAtCallAt] = breakAtCall;
    for (uint8_t i = 0; i < saveCallCount && i < SnapshotFormat::saveCallsLogged; ++i)
        buffer[SnapshotFormat::saveCallsAt + i] = saveCalls[i];
    Dos::Registers b;
    b.x.ax = 0x3300;
    Dos::interrupt<0x21>(b);
    buffer[SnapshotFormat::breakCheckingAt] = b.h.dl;
    const Dos::FarPointer terminateVector = Dos::vector(0x22);
    putWord(buffer + SnapshotFormat::terminateVectorAt, terminateVector.offset);
    putWord(buffer + SnapshotFormat::terminateVectorAt + 2, terminateVector.segment);
    putWord(buffer + SnapshotFormat::toolSegmentAt, Dos::ourSegment());
    buffer[SnapshotFormat::criticalErrorAtCallAt] = criticalErrorAtCall;
    buffer[SnapshotFormat::criticalErrorReplyAt] = criticalErrorReply;
    buffer[SnapshotFormat::secondOptionAtCallAt] = saveEvents[1].atCall;
    buffer[SnapshotFormat::secondOptionReplyAt] = saveEvents[1].reply;
    if (kind == SnapshotFormat::Ended && exitCallSeen) {
        buffer[SnapshotFormat::exitCallSeenAt] = 1;
        for (uint8_t i = 0; i < 3; ++i) {
            putWord(buffer + SnapshotFormat::exitCallVectorsAt + i * 4, exitCallVectors[i].offset);
            putWord(buffer + SnapshotFormat::exitCallVectorsAt + i * 4 + 2, exitCallVectors[i].segment);
        }
    }
    if (kind == SnapshotFormat::Waiting) {
        buffer[SnapshotFormat::criticalErrorAnswerAt] = answers.criticalError;
        buffer[SnapshotFormat::criticalErrorIgnoreOnlyAnswerAt] = answers.criticalErrorIgnoreOnly;
        buffer[SnapshotFormat::controlCReturnedAt] = answers.controlCReturned;
    }
    for (uint16_t i = 0; i < SnapshotFormat::cellBytes; ++i)
        buffer[SnapshotFormat::headerSize + i] = ToolCalls::peekByte(l.segment, static_cast<uint16_t>(l.start + i));
    if (!writeFile(name, buffer, SnapshotFormat::fileSize))
        Tool::print("FEEDKEYS: cannot write a snapshot\r\n");
}

void putUpFoundScreen() {
    if (readFile("FOUND.DAT", buffer, sizeof buffer) != SnapshotFormat::foundFileSize)
        return;
    const Layout l = layout();
    if (!l.text())
        return;
    const uint8_t columns = l.columns < 80 ? l.columns : 80;
    for (uint8_t row = 0; row < 25; ++row)
        for (uint8_t column = 0; column < columns; ++column) {
            const uint8_t* cell = buffer + (row * 80 + column) * 2;
            Dos::pokeWord(l.segment, static_cast<uint16_t>(l.start + (row * l.columns + column) * 2),
                          static_cast<uint16_t>(cell[1] << 8 | cell[0]));
        }
    const uint8_t* cursor = buffer + SnapshotFormat::cellBytes;
    Dos::Registers r;
    r.h.ah = 0x02;
    r.h.bh = l.page;
    r.h.dl = cursor[0];
    r.h.dh = cursor[1];
    Dos::interrupt<0x10>(r);
}

// The BIOS keyboard buffer in its data area: head and tail offsets at
// 1Ah and 1Ch, the buffer's bounds at 80h and 82h.
uint16_t biosWord(uint16_t offset) { return Dos::peekWord(Dos::biosDataSegment, offset); }

bool keyBufferEmpty() { return biosWord(0x1A) == biosWord(0x1C); }

void storeKey(uint16_t word) {
    const uint16_t tail = biosWord(0x1C);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next >= biosWord(0x82))
        next = biosWord(0x80);
    if (next == biosWord(0x1A))
        return;   // full; only ever filled when empty
    Dos::pokeWord(Dos::biosDataSegment, tail, word);
    Dos::pokeWord(Dos::biosDataSegment, 0x1C, next);
}

// What the BIOS's keyboard interrupt does on Ctrl-Break.
void raiseBreak() {
    Dos::pokeWord(Dos::biosDataSegment, 0x1A, biosWord(0x1C));
    storeKey(0x0000);
    ToolCalls::pokeByte(Dos::biosDataSegment, 0x71, static_cast<uint8_t>(ToolCalls::peekByte(Dos::biosDataSegment, 0x71) | 0x80));
    Dos::Registers r;
    Dos::interrupt<0x1B>(r);
}

// The BIOS's own check for a key (function 01h or 11h). It drops keys that
// its reading function would not return, so this says whether a read now
// returns at once.
bool biosHasKey(uint8_t function) {
    uint16_t ax = static_cast<uint16_t>(function << 8);
    bool zero;
    asm volatile("pushfw\n\tlcallw *%[handler]"
                 : "+a"(ax), "=@ccz"(zero)
                 : [handler] "m"(originalKeyboard)
                 : "memory");
    return !zero;
}

}  // namespace

// Called by keyboardHook, on its own stack with DS = ES = CS, before the
// BIOS answers function requestedFunction (00h, 01h, 10h or 11h).
extern "C" void beforeKeyRequest() {
    const uint8_t check = static_cast<uint8_t>((requestedFunction & 0x10) | 0x01);
    const bool waits = (requestedFunction & 0x0F) == 0;
    for (;;) {
        if (keyBufferEmpty()) {
            if (nextKey < keyCount) {
                const uint16_t word = keys[nextKey++];
                if (word == SnapshotFormat::ctrlBreakWord)
                    raiseBreak();
                else
                    storeKey(word);
            } else if (waits) {
                askHandlers();
                takeSnapshot("WAIT.DAT", SnapshotFormat::Waiting, 0);
                endedWhileWaiting = true;
                Dos::terminate(SnapshotFormat::waitingExitCode);   // ends the program under test
            } else {
                return;
            }
        }
        if (biosHasKey(check))
            return;
    }
}

namespace {

// A block device header, as DOS hands INT 24h one in BP:SI.
const uint16_t deviceHeader[9] = {0xFFFF, 0xFFFF, 0x0000, 0, 0, 0x0001, 0, 0, 0};

// INT 24h as DOS raises it for a failed write of function on drive C: a
// write-protected disk, in the file data for a write, in the directory for
// the other calls. The handler's answer in AL.
uint8_t raiseCriticalError(uint8_t function, uint8_t allowed) {
    Dos::Registers r;
    const uint8_t area = function == 0x40 || function == 0x3E ? 3 : 2;
    r.h.ah = static_cast<uint8_t>(allowed | area << 1 | 0x01);   // bit 0: a write
    r.h.al = 0x02;
    r.x.di = 0x0000;
    r.x.si = Dos::offsetOf(deviceHeader);
    r.x.bp = Dos::ourSegment();
    r.x.ds = r.x.es = Dos::ourSegment();
    ToolCalls::interrupt24WithSegments(r);
    return r.h.al;
}

// The answers allowed, as AH bits: Ignore 20h, Retry 10h, Fail 08h.
uint8_t allowedAnswers(const SaveEvent& event) {
    switch (event.kind) {
    case SaveEvent::FailingDisk: return 0x38;
    case SaveEvent::IgnoreOnlyDisk: return 0x20;
    default: return 0x10;
    }
}

// Returns the handler's answer.
uint8_t meetCriticalError(uint8_t function, const SaveEvent& event) {
    const uint8_t allowed = allowedAnswers(event);
    const uint8_t reply = raiseCriticalError(function, allowed);
    if (!criticalErrorAtCall) {
        criticalErrorAtCall = saveCallCount;
        criticalErrorReply = reply;
    }
    // What DOS makes of an answer it does not allow.
    uint8_t action = reply;
    if ((action == 0 && !(allowed & 0x20)) || (action == 1 && !(allowed & 0x10)))
        action = 3;
    if (action == 3 && !(allowed & 0x08))
        action = 2;
    if (action == 2) {   // Abort
        abortInstead = 1;
    } else if (action == 3) {   // Fail
        answerInstead = 1;
        answerCarry = 1;
        answerAx = 83;   // fail on INT 24h
    } else if (action == 0 && function != 0x3C && function != 0x5B && function != 0x3D) {
        // Ignore: done, as far as the caller can tell
        answerInstead = 1;
        answerCarry = 0;
        answerAx = function == 0x40 ? requestCx : 0;
    }
    return reply;
}

}  // namespace

// Called by dosHook, on its own stack with DS = ES = CS, for every INT 21h
// call of the program under test before DOS sees it (AX, BX and CX of the
// call in requestAx, requestBx and requestCx). Sets raiseAfterDos to have
// afterDosRequest called once DOS has answered, or answerInstead to answer
// without DOS.
extern "C" void beforeDosRequest() {
    const uint8_t function = static_cast<uint8_t>(requestAx >> 8);
    raiseAfterDos = 0;
    answerInstead = 0;
    abortInstead = 0;
    if (function == 0x4C) {
        exitCallSeen = true;
        for (uint8_t i = 0; i < 3; ++i)
            exitCallVectors[i] = Dos::vector(handedBackVectors[i]);
        return;
    }
    if (function == 0x3C)
        saveBegun = true;
    if (!saveBegun)
        return;
    if (saveCallCount < SnapshotFormat::saveCallsLogged)
        saveCalls[saveCallCount] = function;
    if (saveCallCount < 255)
        ++saveCallCount;
    if (function == 0x40 && requestBx <= 4)
        return;
    // Every event counts its function's calls; the last one due meets it.
    SaveEvent* due = nullptr;
    for (SaveEvent& event : saveEvents)
        if (event.function && function == event.function && ++event.seen >= event.from)
            due = &event;
    if (!due)
        return;
    uint8_t reply = 0;
    switch (due->kind) {
    case SaveEvent::FailingDisk:
    case SaveEvent::IgnoreOnlyDisk:
    case SaveEvent::RetryOnlyDisk:
        reply = meetCriticalError(function, *due);
        break;
    case SaveEvent::BreakAfter:
    case SaveEvent::BreakBefore:
        if (breakAtCall)
            return;
        breakAtCall = saveCallCount;
        if (due->kind == SaveEvent::BreakAfter)
            raiseAfterDos = 1;
        else
            raiseBreak();
        break;
    }
    if (!due->atCall) {
        due->atCall = saveCallCount;
        due->reply = reply;
    }
}

extern "C" void afterDosRequest() { raiseBreak(); }

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// What follows prefix in word (in either case), or nullptr.
const char* after(const char* word, const char* prefix) {
    for (; *prefix; ++word, ++prefix)
        if (upper(*word) != *prefix)
            return nullptr;
    return word;
}

// "/BEFORE:3C", "/AFTER:3C", "/FAIL:3C", "/IGNORE:40" or "/ABORT:41",
// each with ":n" after it or not; false when the word is none of them.
bool readSaveEvent(const char* word, SaveEvent& b) {
    static const char* const options[] = {"/BEFORE:", "/AFTER:", "/FAIL:", "/IGNORE:", "/ABORT:"};
    const char* hex = nullptr;
    for (uint8_t i = 0; i < 5 && !hex; ++i) {
        hex = after(word, options[i]);
        b.kind = static_cast<SaveEvent::Kind>(i);
    }
    if (!hex)
        return false;
    uint8_t value = 0, digits = 0;
    for (; *hex && *hex != ':'; ++hex, ++digits) {
        const char c = upper(*hex);
        if (c >= '0' && c <= '9')
            value = static_cast<uint8_t>(value * 16 + (c - '0'));
        else if (c >= 'A' && c <= 'F')
            value = static_cast<uint8_t>(value * 16 + (c - 'A' + 10));
        else
            return false;
    }
    uint16_t from = 1;
    if (*hex == ':') {
        from = 0;
        for (++hex; *hex >= '0' && *hex <= '9' && from < 256; ++hex)
            from = static_cast<uint16_t>(from * 10 + (*hex - '0'));
        if (*hex || from == 0 || from > 255)
            return false;
    }
    b.function = value;
    b.from = static_cast<uint8_t>(from);
    return value != 0 && digits >= 1 && digits <= 2;
}

struct ExecBlock {
    uint16_t environment;
    uint16_t tailOffset, tailSegment;
    uint16_t fcb1Offset, fcb1Segment;
    uint16_t fcb2Offset, fcb2Segment;
};

const char emptyTail[2] = {0, '\r'};

// INT 21h function 4B00h. DOS may return from it with every register but
// CS:IP changed, so the stack comes back from memory: the one DOS call
// that the register structure cannot make.
bool execute(const char* program, const ExecBlock& block) {
    uint16_t ax = 0x4B00;
    uint32_t bx = Dos::offsetOf(&block), dx = Dos::offsetOf(program);
    bool failed;
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movl %%esp, %%cs:execStackPointer\n\t"
        "int $0x21\n\t"
        "movw %%cs, %%bp\n\t"
        "movw %%bp, %%ss\n\t"
        "movl %%cs:execStackPointer, %%esp\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popl %%ebp\n\t"
        "cld"
        : "+a"(ax), "=@ccc"(failed), "+b"(bx), "+d"(dx)
        :
        : "ecx", "esi", "edi", "memory");
    return !failed;
}

}  // namespace

extern "C" uint8_t comMain() {
    char* tail = Tool::commandTail();
    const char* directory = Tool::nextWord(tail);
    for (SaveEvent& event : saveEvents) {
        if (*directory != '/')
            break;
        if (!readSaveEvent(directory, event)) {
            Tool::print("FEEDKEYS: a save option is /BEFORE:ff, /AFTER:ff, /FAIL:ff, /IGNORE:ff or /ABORT:ff, "
                        "each with :n or not\r\n");
            return 2;
        }
        directory = Tool::nextWord(tail);
    }
    const char* program = Tool::nextWord(tail);
    if (!*directory || *directory == '/' || !*program) {
        Tool::print("usage: FEEDKEYS [option [option]] directory program, each option /BEFORE:ff, /AFTER:ff, "
                    "/FAIL:ff, /IGNORE:ff or /ABORT:ff, with :n or not\r\n");
        return 2;
    }
    uint8_t n = 0;
    while (directory[n] && n < sizeof dataDirectory - 1) {
        dataDirectory[n] = directory[n];
        ++n;
    }
    const int32_t keyBytes = readFile("KEYS.DAT", keys, sizeof keys);
    if (keyBytes >= static_cast<int32_t>(sizeof keys) || (keyBytes > 0 && keyBytes % 2)) {
        Tool::print("FEEDKEYS: bad KEYS.DAT\r\n");
        return 2;
    }
    keyCount = keyBytes > 0 ? static_cast<uint16_t>(keyBytes / 2) : 0;

    putUpFoundScreen();
    // BREAK ON, which the program turns off while it runs, and must turn
    // on again.
    Dos::Registers r;
    r.x.ax = 0x3301;
    r.h.dl = 1;
    Dos::interrupt<0x21>(r);
    takeSnapshot("START.DAT", SnapshotFormat::Started, 0);
    const Dos::FarPointer breakVectorAtStart = Dos::vector(0x1B);

    const uint16_t cs = Dos::ourSegment();
    const ExecBlock block = {0, Dos::offsetOf(emptyTail), cs, 0x5C, cs, 0x6C, cs};
    originalKeyboard = Dos::vector(0x16);
    Dos::setVector(0x16, {Dos::offsetOf(reinterpret_cast<const void*>(keyboardHook)), cs});
    originalDos = Dos::vector(0x21);
    Dos::setVector(0x21, {Dos::offsetOf(reinterpret_cast<const void*>(dosHook)), cs});
    const bool started = execute(program, block);
    Dos::setVector(0x21, originalDos);
    Dos::setVector(0x16, originalKeyboard);
    if (!started) {
        Tool::print("FEEDKEYS: cannot start the program\r\n");
        return 3;
    }
    const uint16_t status = static_cast<uint16_t>(Dos::call(0x4D00, 0, 0, nullptr));
    takeSnapshot("END.DAT", SnapshotFormat::Ended, status);
    // A program ended while waiting could not hand back its Ctrl-Break
    // handler, which is gone with its memory.
    if (endedWhileWaiting)
        Dos::setVector(0x1B, breakVectorAtStart);
    return static_cast<uint8_t>(status);
}
