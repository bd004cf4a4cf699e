#pragma once
#include <memory>

struct ProgramServices;

// The one place that wires the program: it owns the objects that implement the
// program's services and sets each of them into ProgramServices. main() and the
// test main both install it; tests then replace what they need.
class ProgramComposition {
public:
    ProgramComposition();
    // Unsets every service it set.
    ~ProgramComposition();
    ProgramComposition(const ProgramComposition &) = delete;
    ProgramComposition &operator=(const ProgramComposition &) = delete;

    void Install(ProgramServices &services);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    ProgramServices *m_installedInto = nullptr;
};
