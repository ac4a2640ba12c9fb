#pragma once

#include <cstddef>

// How much memory the program may hold, counted as its resident memory
// (what the system really gave it), so that a flood of traffic stops being
// taken in before the system runs out. Beyond the budget there is still
// room for the link's own queue and for saving what was captured.
class MemoryBudget
{
public:
    explicit MemoryBudget(std::size_t limitBytes) : m_limit(limitBytes) {}

    // $TARVEL_MEMORY_BUDGET_MB megabytes (10^6 bytes) when set to a number;
    // else what the program holds now plus half of the memory the system
    // has available now.
    [[nodiscard]] static MemoryBudget fromSystem();

    [[nodiscard]] std::size_t limit() const { return m_limit; }
    // The memory held passes the budget, leaving out `setAside` bytes that
    // are bounded elsewhere (such as a link's own queue, which fills while
    // nothing is taken in and must not keep the budget exceeded).
    [[nodiscard]] bool isExceeded(std::size_t setAside = 0) const
    {
        const std::size_t held = residentBytes();
        return held > setAside && held - setAside > m_limit;
    }

    // Gives memory the program has freed back to the system, so that the
    // resident memory shows what is really held.
    static void returnFreedMemory();

    // The program's resident memory; 0 when the system does not tell.
    [[nodiscard]] static std::size_t residentBytes();
    // The memory the system could give without swapping; 0 when unknown.
    [[nodiscard]] static std::size_t availableBytes();

    static constexpr const char *EnvironmentVariable = "TARVEL_MEMORY_BUDGET_MB";

private:
    std::size_t m_limit;
};
