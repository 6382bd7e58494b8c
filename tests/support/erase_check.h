// Where a terminal stream erases in colour: an erase (EL, ED, and ECH or EL
// unless allowed) that comes after no reset to the terminal's default
// colours, or after a colour set since. A terminal without bce erases to
// its default colours whatever is set, and the cells beside the picture on
// a larger terminal may take no others; libvterm erases in the current
// background, so only the bytes show the fault.
#pragma once

#include <string>

namespace EraseCheck {

// "" when every erase is in the default colours, else where the first is not.
inline std::string erasesInColour(const std::string& bytes, bool echAllowed, bool elAllowed) {
    bool plainColours = false;
    for (size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (bytes[at] != '\x1b' || bytes[at + 1] != '[')
            continue;
        size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E))
            ++end;
        if (end >= bytes.size())
            break;
        const std::string parameters = bytes.substr(at + 2, end - at - 2);
        const char final = bytes[end];
        if (final == 'm')
            plainColours = parameters.empty() || parameters == "0";
        const bool erase = (final == 'K' && !elAllowed) || final == 'J' || (final == 'X' && !echAllowed);
        if (erase && !plainColours)
            return "an erase in colour at byte " + std::to_string(at) + ": ESC " + bytes.substr(at + 1, end - at);
        at = end;
    }
    return "";
}

}  // namespace EraseCheck
