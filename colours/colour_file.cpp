// SPDX-License-Identifier: MIT
#include "colours/colour_file.h"

#include "colours/colour_scheme.h"
#include "platform/platform.h"

namespace ColourFile {

namespace {

const FileServices* files;

const char fileName[] = "PEL.CFG";
constexpr uint8_t carriageReturn = 0x0D;
constexpr uint8_t lineFeed = 0x0A;
constexpr uint8_t endOfFile = 0x1A;   // Ctrl-Z: nothing after it is read

// Line 1 as the writer puts it; the reader skips it, as it skips the labels.
constexpr char header[] = "BRASS PELICAN colour configuration file.";

constexpr uint16_t textLength(const char* text) {
    uint16_t length = 0;
    while (text[length])
        ++length;
    return length;
}

// The header, each label and each value of up to three digits, each with CR LF.
constexpr uint16_t longestFile() {
    uint16_t length = textLength(header) + 2;
    for (const Colours::SchemeField& field : Colours::schemeFields)
        length = static_cast<uint16_t>(length + textLength(field.label) + 2 + 3 + 2);
    return length;
}
static_assert(longestFile() == longestColourFile, "longestColourFile must be the longest file the writer makes");

// -1 at the readable end.
int peekByte(LineReader& reader) {
    if (reader.position == reader.filled) {
        if (reader.ended)
            return -1;
        reader.filled = files->read(reader.handle, reader.buffer, sizeof reader.buffer);
        reader.position = 0;
        if (reader.filled == 0) {
            reader.ended = true;
            return -1;
        }
    }
    const uint8_t byte = reader.buffer[reader.position];
    return byte == endOfFile ? -1 : byte;
}

void consumeByte(LineReader& reader) { ++reader.position; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Output {
    uint8_t* bytes;
    uint16_t length;
    void add(const char* text) {
        while (*text)
            bytes[length++] = static_cast<uint8_t>(*text++);
    }
    void addNumber(uint8_t value) {
        char digits[4];
        uint8_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value);
        while (n)
            bytes[length++] = static_cast<uint8_t>(digits[--n]);
    }
    void endLine() {
        bytes[length++] = carriageReturn;
        bytes[length++] = lineFeed;
    }
};

}  // namespace

void initialise(const FileServices& fileServices) { files = &fileServices; }

void openLineReader(LineReader& reader, int handle) {
    reader.handle = handle;
    reader.position = 0;
    reader.filled = 0;
    reader.ended = false;
}

void readTextLine(LineReader& reader, TextLine& line) {
    line.length = 0;
    int byte;
    while (line.length < sizeof line.text && (byte = peekByte(reader)) >= 0 && byte != carriageReturn) {
        line.text[line.length++] = static_cast<char>(byte);
        consumeByte(reader);
    }
    // The rest of an over-long line goes, so the lines after it keep their places.
    while ((byte = peekByte(reader)) >= 0) {
        consumeByte(reader);
        if (byte == carriageReturn) {
            if (peekByte(reader) == lineFeed)
                consumeByte(reader);
            break;
        }
    }
}

bool parseInteger(const TextLine& line, int32_t& value) {
    uint16_t i = 0;
    const uint16_t length = line.length;
    const char* text = line.text;
    while (i < length && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t number = 0;
    if (i < length && text[i] == '$') {
        ++i;
        if (i == length)
            return false;
        for (; i < length; ++i) {
            const int digit = hexDigitValue(text[i]);
            if (digit < 0 || number > 0x0FFFFFFFu)
                return false;
            number = number << 4 | static_cast<uint32_t>(digit);
        }
    } else {
        if (i == length)
            return false;
        for (; i < length; ++i) {
            if (!isDigit(text[i]))
                return false;
            const uint32_t digit = static_cast<uint32_t>(text[i] - '0');
            if (number > (0x7FFFFFFFu - digit) / 10)
                return false;
            number = number * 10 + digit;
        }
    }
    if (negative)
        number = 0u - number;
    value = static_cast<int32_t>(number);
    return true;
}

void loadColourFile() {
    const int handle = files->openRead(fileName);
    if (handle < 0)
        return;
    LineReader reader;
    openLineReader(reader, handle);
    TextLine line;
    bool valueError = false;
    uint8_t candidates[Colours::schemeFieldCount] = {};
    readTextLine(reader, line);   // header
    for (uint8_t field = 0; field < Colours::schemeFieldCount; ++field) {
        readTextLine(reader, line);   // label
        readTextLine(reader, line);
        int32_t value;
        if (parseInteger(line, value))
            candidates[field] = static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFF);
        else
            valueError = true;
    }
    files->close(handle);
    if (valueError) {
        Colours::loadDefaultColours();
        return;
    }
    for (uint8_t field = 0; field < Colours::schemeFieldCount; ++field)
        Colours::colourScheme.*Colours::schemeFields[field].member = candidates[field];
}

uint16_t formatColourFile(uint8_t (&out)[longestColourFile]) {
    Output output{out, 0};
    output.add(header);
    output.endLine();
    for (const Colours::SchemeField& field : Colours::schemeFields) {
        output.add(field.label);
        output.endLine();
        output.addNumber(Colours::colourScheme.*field.member);
        output.endLine();
    }
    return output.length;
}

bool saveColourFile() {
    uint8_t bytes[longestColourFile];
    const uint16_t length = formatColourFile(bytes);
    const int handle = files->beginReplace(fileName);
    if (handle < 0)
        return false;
    if (!files->write(handle, bytes, length)) {
        files->abandonReplace(handle);
        return false;
    }
    return files->commitReplace(handle);
}

}  // namespace ColourFile
