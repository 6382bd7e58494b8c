// SPDX-License-Identifier: MIT
// make bench: bytes per key against two peers, CPU per key, start-up in a
// pseudo-terminal and the size of the DOS program, printed as Markdown
// tables, which make bench also puts into docs/measurements.md.
//
//   pelcfg_bench [--quick] [--pelcfg PATH] [--com PATH] [--dump SCRIPT]
//
// --dump prints what ours and ncurses send for one script (its number in
// the table, from 1), escaped, instead of the table.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_console.h"
#include "bench/byte_counts.h"
#include "bench/key_scripts.h"
#include "bench/process_cpu.h"
#include "bench/startup.h"
#include "platform/terminal/cp437.h"

#ifndef PELCFG_PROGRAM
#define PELCFG_PROGRAM "build/pelcfg"
#endif
#ifndef PELCFG_COM
#define PELCFG_COM "build/PELCFG.COM"
#endif
#ifndef PELCFG_NCURSES_PEER
#define PELCFG_NCURSES_PEER "build/bench/ncurses_peer"
#endif

namespace {

using ScreenEncoding::ColourMode;

// --- CPU per key ------------------------------------------------------------
//
// The program runs on the benchmark's console with our terminal screen and a
// sink that drops the bytes. Every key read is one iteration: the timer runs
// from one key read to the next, so an iteration is the key's whole path:
// dispatch, preview drawing, diff and encoding at every present.

struct CpuRun {
    benchmark::State* state;
    const KeyScripts::Script* script;
    const char* next;
    bool inSetup;
    bool timing;   // the first iteration has begun
    bool paused;
    std::string* sink;
};

CpuRun cpu;

uint16_t cpuNextKey() {
    cpu.sink->clear();   // the null sink
    if (!cpu.inSetup && *cpu.next == 0) {
        cpu.next = cpu.script->setup;   // the script again, from its setup
        cpu.inSetup = true;
    }
    if (cpu.inSetup) {
        if (*cpu.next) {
            // Setup keys are not what is measured.
            if (cpu.timing && !cpu.paused) {
                cpu.state->PauseTiming();
                cpu.paused = true;
            }
            return BenchConsole::keyWord(*cpu.next++);
        }
        cpu.inSetup = false;
        cpu.next = cpu.script->keys;
    }
    if (cpu.paused) {
        cpu.state->ResumeTiming();
        cpu.paused = false;
    }
    if (!cpu.state->KeepRunning())
        BenchConsole::stop();
    cpu.timing = true;
    return BenchConsole::keyWord(*cpu.next++);
}

// What the screen requests go to: nothing at all (what the program alone
// costs), or our terminal screen in the default or the 24-bit mode.
enum class Path { NullDevice, Default, TrueColour };
constexpr Path paths[] = {Path::Default, Path::TrueColour, Path::NullDevice};

void cpuPerKey(benchmark::State& state, const KeyScripts::Script* script, Path path) {
    const ColourMode colours = path == Path::TrueColour ? ColourMode::TrueColour : ColourMode::Indexed256;
    TerminalScreen::Screen ours(ByteCounts::defaultStyle(colours));
    std::string sink;
    cpu = CpuRun{&state, script, script->setup, true, false, false, &sink};
    BenchConsole::Setup setup;
    setup.ours = path == Path::NullDevice ? nullptr : &ours;
    setup.oursOut = &sink;
    setup.nextKey = cpuNextKey;
    BenchConsole::run(setup);
}

// Takes the medians and prints nothing: the table below is the output.
class MedianCollector : public benchmark::BenchmarkReporter {
public:
    std::map<std::string, double> cpuMicroseconds;
    std::vector<std::string> errors;
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                errors.push_back(run.benchmark_name() + ": " + run.error_message);
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                cpuMicroseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
};

std::string cpuName(size_t script, Path path) {
    return std::string(path == Path::Default ? "cpu256/" : path == Path::TrueColour ? "cpu24/" : "cpunull/") +
           std::to_string(script);
}

// --- Formatting -------------------------------------------------------------

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string perKey(uint64_t bytes, unsigned keys) {
    if (bytes % keys == 0)
        return std::to_string(bytes / keys);
    return format("%.1f", static_cast<double>(bytes) / keys);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void escaped(const std::string& bytes) {
    std::string line;
    for (unsigned char c : bytes) {
        if (c == 0x1b) {
            if (!line.empty())
                std::printf("%s\n", line.c_str());
            line = "ESC";
        } else if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "<%02X>", c);
            line += code;
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty())
        std::printf("%s\n", line.c_str());
}

int dump(size_t number) {
    if (number < 1 || number > KeyScripts::count) {
        std::fprintf(stderr, "no script %zu (1-%zu)\n", number, KeyScripts::count);
        return 2;
    }
    const KeyScripts::Script& script = KeyScripts::all[number - 1];
    const ByteCounts::Counts counts = ByteCounts::measure(script, ByteCounts::defaultStyle());
    std::printf("== %s: ours %llu bytes\n", script.name, static_cast<unsigned long long>(counts.ours));
    escaped(counts.oursStream.substr(counts.oursMeasuredFrom));
    std::printf("== %s: ncurses %llu bytes\n", script.name, static_cast<unsigned long long>(counts.ncurses));
    escaped(counts.ncursesStream.substr(counts.ncursesMeasuredFrom));
    return 0;
}

std::string processor() {
    FILE* info = std::fopen("/proc/cpuinfo", "r");
    if (!info)
        return "unknown CPU";
    char line[512];
    std::string name = "unknown CPU";
    while (std::fgets(line, sizeof line, info))
        if (std::strncmp(line, "model name", 10) == 0) {
            const char* colon = std::strchr(line, ':');
            name = colon ? colon + 2 : line;
            name.erase(name.find_last_not_of(" \n") + 1);
            break;
        }
    std::fclose(info);
    return name;
}


// --- The whole process ------------------------------------------------------
//
// The frames the program shows at start-up and after each of 16 C keys (the
// background goes once round), for the ncurses program to draw the same.

class FrameRecorder : public BenchConsole::Peer {
public:
    std::vector<BenchConsole::Picture> frames;
    void present(const BenchConsole::Picture& picture) override { frames.push_back(picture); }
    uint64_t bytesSent() const override { return 0; }
};

int recordedKeys;

bool writeFrames(const std::string& path) {
    FrameRecorder frames;
    recordedKeys = 0;
    BenchConsole::Setup setup;
    setup.peers[0] = &frames;
    setup.nextKey = [] () -> uint16_t {
        if (recordedKeys++ == 16)
            BenchConsole::stop();
        return BenchConsole::keyWord('c');
    };
    BenchConsole::run(setup);
    if (frames.frames.size() != 17)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::string bytes;
    for (int colour = 0; colour < 16; ++colour)
        bytes += static_cast<char>(ScreenEncoding::nearestPaletteIndex(colour));
    bytes += static_cast<char>(frames.frames.size());
    for (const BenchConsole::Picture& picture : frames.frames) {
        for (const auto& row : picture.cells)
            for (const Cell& cell : row) {
                const uint16_t glyph = Cp437::toUnicode[cell.character];
                bytes += static_cast<char>(glyph & 0xFF);
                bytes += static_cast<char>(glyph >> 8);
                bytes += static_cast<char>(cell.attribute);
            }
        bytes += static_cast<char>(picture.cursorColumn);
        bytes += static_cast<char>(picture.cursorRow);
        bytes += static_cast<char>(picture.cursorVisible ? 1 : 0);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string processRow(const char* name, const ProcessCpu::Figures& figures) {
    std::string cpu = figures.microsecondsPerKey >= 0 ? format("%.1f", figures.microsecondsPerKey) : "failed";
    std::string writes = figures.writesPerKey >= 0 ? format("%.2f", figures.writesPerKey) : "not counted (no strace)";
    std::string row = std::string("| ") + name + " | " + cpu + " | " + writes + " |";
    if (!figures.failure.empty())
        row += " " + figures.failure;
    return row;
}

std::string realpathOf(const std::string& path) {
    char* absolute = realpath(path.c_str(), nullptr);
    if (!absolute)
        return path;
    std::string result = absolute;
    std::free(absolute);
    return result;
}

std::string ratio(uint64_t ours, uint64_t peer) {
    if (peer == 0)
        return ours == 0 ? "- (both 0)" : "inf";
    return format("%.2f", static_cast<double>(ours) / static_cast<double>(peer));
}

// bytes x 10 bits / 9600 bits per second, per key.
std::string atSerialSpeed(uint64_t bytes, unsigned keys) {
    const double ms = static_cast<double>(bytes) * 10.0 / 9600.0 * 1000.0 / keys;
    return ms >= 1000 ? format("%.2f s", ms / 1000) : format("%.0f ms", ms);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::string program = PELCFG_PROGRAM, com = PELCFG_COM;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--quick")
            quick = true;
        else if (argument == "--pelcfg" && i + 1 < argc)
            program = argv[++i];
        else if (argument == "--com" && i + 1 < argc)
            com = argv[++i];
        else if (argument == "--dump" && i + 1 < argc)
            return dump(static_cast<size_t>(std::atoi(argv[++i])));
        else {
            std::fprintf(stderr, "usage: %s [--quick] [--pelcfg PATH] [--com PATH] [--dump SCRIPT]\n", argv[0]);
            return 2;
        }
    }

    // 1 and 2: bytes per key, ours and the peers on the same frames: the
    // default mode for xterm-256color against ncurses in the same colours,
    // 16 colours against ncurses in 16, and 24 bits.
    // And the mode for a terminal without bce, as inside GNU screen: no
    // erase in colour, against ncurses on screen-256color.
    ByteCounts::Counts counts[KeyScripts::count], sixteen[KeyScripts::count], noBce[KeyScripts::count];
    uint64_t ours24[KeyScripts::count];
    ScreenEncoding::Style withoutBce = ByteCounts::defaultStyle();
    withoutBce.backColourErase = false;
    for (size_t i = 0; i < KeyScripts::count; ++i) {
        counts[i] = ByteCounts::measure(KeyScripts::all[i], ByteCounts::defaultStyle());
        sixteen[i] = ByteCounts::measure(KeyScripts::all[i], ByteCounts::defaultStyle(ColourMode::Sixteen));
        ours24[i] = ByteCounts::measure(KeyScripts::all[i], ByteCounts::defaultStyle(ColourMode::TrueColour)).ours;
        noBce[i] = ByteCounts::measure(KeyScripts::all[i], withoutBce, "screen-256color");
    }

    // 3: CPU per key, in the process.
    const int repetitions = quick ? 3 : 9;
    const double minTime = quick ? 0.02 : 0.05;
    for (size_t i = 0; i < KeyScripts::count; ++i)
        if (*KeyScripts::all[i].keys)
            for (Path path : paths)
                benchmark::RegisterBenchmark(cpuName(i, path).c_str(), cpuPerKey, &KeyScripts::all[i], path)
                    ->Repetitions(repetitions)
                    ->ReportAggregatesOnly(true)
                    ->MinTime(minTime)
                    ->Unit(benchmark::kMicrosecond);
    int benchmarkArgc = 1;
    benchmark::Initialize(&benchmarkArgc, argv);
    MedianCollector medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    benchmark::Shutdown();

    // 4: start-up in a pseudo-terminal, against the screen the program draws.
    const int startupRuns = quick ? 5 : 15;
    std::string startup = "not built";
    struct stat status;
    const bool programBuilt = stat(program.c_str(), &status) == 0;
    if (programBuilt) {
        TerminalScreen::Screen screen(ScreenEncoding::Style{});
        std::string ignored;
        BenchConsole::Setup setup;
        setup.ours = &screen;
        setup.oursOut = &ignored;
        setup.nextKey = [] () -> uint16_t { BenchConsole::stop(); };
        BenchConsole::run(setup);
        const Startup::Result result = Startup::measure(program, screen.frame().cells, startupRuns);
        if (result.milliseconds.empty())
            startup = "failed: " + result.failure;
        else {
            startup = format("%.1f ms", median(result.milliseconds)) + " (median of " +
                      std::to_string(result.milliseconds.size()) + " runs";
            if (!result.failure.empty())
                startup += "; " + std::to_string(startupRuns - result.milliseconds.size()) + " failed: " + result.failure;
            startup += ")";
        }
    }

    // 5: the whole process through a pty, against the ncurses program.
    const int processKeys = quick ? 200 : 1000;
    ProcessCpu::Figures ourProcess, ncursesProcess;
    ourProcess.failure = ncursesProcess.failure = "not built";
    char framesDirectory[] = "/tmp/pelcfg-frames-XXXXXX";
    if (programBuilt && mkdtemp(framesDirectory)) {
        const std::string frames = std::string(framesDirectory) + "/frames";
        ourProcess = ProcessCpu::measure({realpathOf(program)}, 'c', processKeys);
        if (!writeFrames(frames))
            ncursesProcess.failure = "frames not recorded";
        else if (stat(PELCFG_NCURSES_PEER, &status) == 0)
            ncursesProcess = ProcessCpu::measure({PELCFG_NCURSES_PEER, frames}, 'c', processKeys);
        unlink(frames.c_str());
        rmdir(framesDirectory);
    }

    // 6: the DOS program.
    std::string comSize = "not built";
    bool comMet = false;
    if (stat(com.c_str(), &status) == 0) {
        comSize = std::to_string(status.st_size) + " bytes";
        comMet = status.st_size <= 8192;
    }

    // The table.
    char date[32];
    const time_t now = time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", localtime(&now));
    // Markdown, as docs/measurements.md takes it: each table with its command and date.
    const char* command = quick ? "`make bench` (pelcfg_bench --quick)" : "`make bench`";
    std::printf("Measured with %s on %s (%s):\n\n", command, date, processor().c_str());
    std::printf("Bytes per key on xterm-256color. ncurses draws the same frames in the same colours and refreshes "
                "once per key, as getch() does.\n\n");
    std::printf("| Key | ours B/key (256 colours) | ncurses B/key | ours/ncurses | target | fewest known (16 colours) "
                "| ours 16 colours | ncurses 16 colours | ours 24-bit | 24-bit/ncurses | naive redraw | at 9600 baud, ours (ncurses) "
                "| frames per key | CPU us/key 256 | CPU us/key 24-bit | CPU us/key, program alone | targets |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    bool cpuMet = true, allMet = true;
    for (size_t i = 0; i < KeyScripts::count; ++i) {
        const KeyScripts::Script& script = KeyScripts::all[i];
        const ByteCounts::Counts& c = counts[i];
        const unsigned keys = c.keys;
        std::vector<std::string> missed;
        if (!c.ncursesRan || !sixteen[i].ncursesRan)
            missed.push_back("ncurses not run");
        if (c.naive == 0)
            missed.push_back("not measured");
        if (script.target == 0) {
            if (c.ours != 0 || ours24[i] != 0)
                missed.push_back("sends bytes for no change");
        } else {
            if (c.ours > script.target * c.ncurses)
                missed.push_back("over " + format("%.2f", script.target) + " of ncurses by " +
                                 std::to_string(c.ours - static_cast<uint64_t>(script.target * c.ncurses)) + " B");
            if (ours24[i] > c.ncurses)
                missed.push_back("24-bit over ncurses by " + std::to_string(ours24[i] - c.ncurses) + " B");
        }
        if (sixteen[i].ours > sixteen[i].ncurses)
            missed.push_back("16 colours over ncurses");
        std::string verdict = "met";
        if (!missed.empty()) {
            allMet = false;
            verdict = "MISSED:";
            for (const std::string& m : missed)
                verdict += " " + m + ";";
            verdict.pop_back();
        }
        std::string cpuFigures[3] = {"-", "-", "-"};
        int m = 0;
        for (Path path : paths) {
            const auto found = medians.cpuMicroseconds.find(cpuName(i, path));
            if (found != medians.cpuMicroseconds.end()) {
                if (path != Path::NullDevice)
                    cpuMet = cpuMet && found->second <= 10.0;
                cpuFigures[m] = format("%.2f", found->second);
            } else if (*script.keys) {
                cpuFigures[m] = "failed";
                cpuMet = cpuMet && path == Path::NullDevice;
            }
            ++m;
        }
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s (%s) | %s | %s | %s | %s | %s |\n",
                    script.name, perKey(c.ours, keys).c_str(), perKey(c.ncurses, keys).c_str(),
                    ratio(c.ours, c.ncurses).c_str(),
                    script.target == 0 ? "0 bytes" : format("<= %.2f", script.target).c_str(),
                    script.fewest ? std::to_string(script.fewest).c_str() : "-",
                    perKey(sixteen[i].ours, keys).c_str(), perKey(sixteen[i].ncurses, keys).c_str(),
                    perKey(ours24[i], keys).c_str(), ratio(ours24[i], c.ncurses).c_str(),
                    perKey(c.naive, keys).c_str(), atSerialSpeed(c.ours, keys).c_str(),
                    atSerialSpeed(c.ncurses, keys).c_str(), perKey(c.oursFrames, keys).c_str(),
                    cpuFigures[0].c_str(), cpuFigures[1].c_str(), cpuFigures[2].c_str(), verdict.c_str());
    }
    std::printf("\nByte targets: %s. CPU per key in the process, median of %d repetitions (target <= 10 us): %s.\n",
                allMet ? "all met" : "MISSED", repetitions, cpuMet ? "met" : "MISSED");
    std::printf("\nBytes per key without bce, as inside GNU screen (TERM=screen-256color, whose entry has no bce): "
                "every blank written as a space. No target: for scale.\n\n");
    std::printf("| Key | ours B/key, no bce | ncurses B/key, screen-256color | ours/ncurses | ours with bce |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    for (size_t i = 0; i < KeyScripts::count; ++i) {
        const unsigned keys = counts[i].keys;
        std::printf("| %s | %s | %s | %s | %s |\n", KeyScripts::all[i].name, perKey(noBce[i].ours, keys).c_str(),
                    noBce[i].ncursesRan ? perKey(noBce[i].ncurses, keys).c_str() : "not run",
                    ratio(noBce[i].ours, noBce[i].ncurses).c_str(), perKey(counts[i].ours, keys).c_str());
    }
    std::printf("Start-up of pelcfg in a pty to the first complete screen: %s.\n", startup.c_str());
    std::printf("Size of PELCFG.COM (target <= 8192 bytes): %s%s.\n", comSize.c_str(),
                comSize == "not built" ? "" : comMet ? ", met" : ", MISSED");
    std::printf("\nMeasured with %s on %s: the whole process in a pty (TERM=xterm-256color), %d C keys, each typed "
                "once the screen of the one before has come: user + system time less a run without keys, the fewest "
                "of 3 runs; write() calls counted by strace over 50 keys.\n\n",
                command, date, processKeys);
    std::printf("| Program | CPU us per C key | write() calls per key |\n|---|---:|---:|\n");
    std::printf("%s\n", processRow("pelcfg", ourProcess).c_str());
    std::printf("%s\n", processRow("ncurses program in C, the same frames, one refresh per key", ncursesProcess).c_str());
    for (const std::string& error : medians.errors)
        std::printf("benchmark error: %s\n", error.c_str());
    return 0;
}
