// Generational handles and the missing-reference error.
//
// Every scene object and component is reached through a Handle: the slot
// index, the slot's generation and the id of the Engine that owns the slot.
// Generation 0 is the empty handle. When an object or component is destroyed
// its slot's generation moves on, so every handle to it goes stale at once;
// resolving a stale or empty handle throws MissingReference. Engine ids are
// never reused within a process, so a handle cannot wake up in a later Engine.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ss {

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: empty
    uint32_t world = 0;       // id of the owning Engine

    bool empty() const { return generation == 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

// Thrown when code uses an empty handle, a destroyed object or component, a
// missing template or a list entry that is not there. The engine's catch
// boundary turns it into one log line and ends only the call that raised it.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace ss
