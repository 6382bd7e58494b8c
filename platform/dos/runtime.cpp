// SPDX-License-Identifier: MIT
// What the compiler may call on its own for copies and fills of memory, as a
// hosted C library would supply them. Plain loops: small beats fast here.
#include <cstddef>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    while (count--)
        *d++ = *s++;
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    if (d < s)
        while (count--)
            *d++ = *s++;
    else
        while (count--)
            d[count] = s[count];
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    unsigned char* d = static_cast<unsigned char*>(destination);
    while (count--)
        *d++ = static_cast<unsigned char>(value);
    return destination;
}

int memcmp(const void* first, const void* second, size_t count) {
    const unsigned char* a = static_cast<const unsigned char*>(first);
    const unsigned char* b = static_cast<const unsigned char*>(second);
    for (; count; --count, ++a, ++b)
        if (*a != *b)
            return *a - *b;
    return 0;
}

}
