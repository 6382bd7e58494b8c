// SPDX-License-Identifier: MIT
#include "tests/support/reference_reader.h"

#include <vector>

namespace Reference {

namespace {

// The content ends at the first Ctrl-Z; CR LF or CR ends a line, LF alone
// does not; a line keeps only its first 255 characters.
std::vector<std::string> lines(const std::string& bytes) {
    const std::string content = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> result;
    size_t start = 0;
    while (result.size() < 11) {
        if (start >= content.size()) {
            result.emplace_back();
            continue;
        }
        const size_t cr = content.find('\r', start);
        const std::string whole = content.substr(start, cr == std::string::npos ? std::string::npos : cr - start);
        result.push_back(whole.substr(0, 255));
        if (cr == std::string::npos) {
            start = content.size();
        } else {
            start = cr + 1;
            if (start < content.size() && content[start] == '\n')
                ++start;
        }
    }
    return result;
}

bool number(const std::string& line, int64_t& value) {
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos)
        return false;
    int sign = 1;
    if (line[i] == '+' || line[i] == '-') {
        sign = line[i] == '-' ? -1 : 1;
        ++i;
    }
    const bool hex = i < line.size() && line[i] == '$';
    if (hex)
        ++i;
    const std::string digits = line.substr(i);
    if (digits.empty())
        return false;
    const std::string allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.find_first_not_of(allowed) != std::string::npos)
        return false;
    const std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant.size() > (hex ? 8u : 10u))
        return false;
    const int64_t magnitude = significant.empty() ? 0 : std::stoll(significant, nullptr, hex ? 16 : 10);
    if (!hex && magnitude > 2147483647)
        return false;
    value = sign * magnitude;
    return true;
}

}  // namespace

Colours readColourFile(const std::string& bytes) {
    const std::vector<std::string> all = lines(bytes);
    Colours colours{true, {}};
    for (int field = 0; field < 5; ++field) {
        int64_t value;
        if (!number(all[2 + 2 * field], value))
            return Colours{false, {0, 7, 1, 7, 15}};
        colours.values[field] = static_cast<uint8_t>(value & 0xFF);
    }
    return colours;
}

}  // namespace Reference
