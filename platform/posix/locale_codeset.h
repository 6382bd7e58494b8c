// SPDX-License-Identifier: MIT
// Whether the locale's characters are UTF-8, which the box drawing needs.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace LocaleCodeset {

inline bool codesetIsUtf8(const char* codeset, size_t length) {
    return (length == 5 && strncasecmp(codeset, "UTF-8", 5) == 0) ||
           (length == 4 && strncasecmp(codeset, "UTF8", 4) == 0);
}

// The codeset in a locale's name: what follows the "." up to a modifier
// ("@euro"), or, in a name without a language, the whole name before it:
// macOS' ssh clients send LC_CTYPE=UTF-8 as it stands.
inline bool namesUtf8(const char* name) {
    const char* dot = std::strchr(name, '.');
    const char* codeset = dot ? dot + 1 : name;
    return codesetIsUtf8(codeset, std::strcspn(codeset, "@"));
}

// loadedCodeset: what the C library says of the locale it loaded, nullptr
// where it could load none. A locale it lacks (not generated on this
// machine, a name only macOS knows, the static build on a system that
// keeps its locales elsewhere) is judged by its name: the terminal was
// most likely set up by that name too. The name is the one the C library
// would have taken: LC_ALL, else LC_CTYPE, else LANG, an empty one not
// counting; none at all is the C locale.
inline bool isUtf8(const char* loadedCodeset, const char* lcAll, const char* lcCtype, const char* lang) {
    if (loadedCodeset)
        return codesetIsUtf8(loadedCodeset, std::strlen(loadedCodeset));
    for (const char* name : {lcAll, lcCtype, lang})
        if (name && *name)
            return namesUtf8(name);
    return false;
}

}  // namespace LocaleCodeset
