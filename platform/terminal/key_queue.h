// The key words a console device has read but the program has not yet
// taken, oldest first. When it is full, further keys are dropped.
#pragma once

#include <cstdint>

class KeyQueue {
public:
    static constexpr unsigned size = 256;

    bool empty() const { return count == 0; }
    void push(uint16_t word) {
        if (count < size)
            words[(head + count++) % size] = word;
    }
    // Only when not empty.
    uint16_t pop() {
        const uint16_t word = words[head];
        head = (head + 1) % size;
        --count;
        return word;
    }
    void clear() { count = 0; }

private:
    uint16_t words[size];
    unsigned head = 0, count = 0;
};
