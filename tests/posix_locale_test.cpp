// SPDX-License-Identifier: MIT
// Whether the locale is UTF-8: what the C library loaded, else the codeset
// in the name of the locale in force.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/locale_codeset.h"

namespace {

struct Case {
    const char* loaded;   // the C library's codeset; nullptr: it could load no locale
    const char* lcAll;    // nullptr: not set
    const char* lcCtype;
    const char* lang;
    bool utf8;
};

TEST(LocaleTest, TheCodesetLoadedOrElseTheOneInTheNameInForce) {
    const Case cases[] = {
        // Loaded: the C library's word counts, whatever the names say.
        {"UTF-8", nullptr, nullptr, nullptr, true},
        {"ANSI_X3.4-1968", "xx_XX.UTF-8", nullptr, nullptr, false},
        {"ISO-8859-15", nullptr, nullptr, "de_DE.UTF-8", false},
        {"", nullptr, nullptr, nullptr, false},
        // Not loaded: the codeset in the name, any case, UTF8 too, with or
        // without a language or a modifier. LC_CTYPE=UTF-8 is macOS' ssh.
        {nullptr, nullptr, "UTF-8", nullptr, true},
        {nullptr, nullptr, "utf-8", nullptr, true},
        {nullptr, nullptr, "utf8", nullptr, true},
        {nullptr, nullptr, "UTF-8@euro", nullptr, true},
        {nullptr, "en_US.UTF-8", nullptr, nullptr, true},
        {nullptr, "C.utf8", nullptr, nullptr, true},
        {nullptr, "xx_XX.Utf-8@euro", nullptr, nullptr, true},
        {nullptr, "de_DE.ISO-8859-15@euro", nullptr, nullptr, false},
        {nullptr, "xx_XX", nullptr, nullptr, false},
        {nullptr, "xx_XX@UTF-8", nullptr, nullptr, false},
        {nullptr, "POSIX", nullptr, nullptr, false},
        {nullptr, "UTF-16", nullptr, nullptr, false},
        {nullptr, "UTF-8x", nullptr, nullptr, false},
        {nullptr, "xx_XX.UTF8.x", nullptr, nullptr, false},
        {nullptr, ".UTF-8", nullptr, nullptr, true},
        // LC_ALL over LC_CTYPE over LANG; an empty one does not count.
        {nullptr, "C", "UTF-8", "en_US.UTF-8", false},
        {nullptr, "", "UTF-8", "C", true},
        {nullptr, nullptr, "C", "en_US.UTF-8", false},
        {nullptr, nullptr, "", "en_US.UTF-8", true},
        {nullptr, "", "", "UTF-8", true},
        {nullptr, "", "", "", false},
        {nullptr, nullptr, nullptr, nullptr, false},
    };
    auto shown = [](const char* value) { return value ? "\"" + std::string(value) + "\"" : std::string("unset"); };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleCodeset::isUtf8(c.loaded, c.lcAll, c.lcCtype, c.lang), c.utf8)
            << "loaded " << shown(c.loaded) << ", LC_ALL " << shown(c.lcAll) << ", LC_CTYPE " << shown(c.lcCtype)
            << ", LANG " << shown(c.lang);
    }
}

}  // namespace
