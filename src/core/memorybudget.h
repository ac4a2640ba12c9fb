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
    [[nodiscard]] bool isExceeded() const { return residentBytes() > m_limit; }

    // The program's resident memory; 0 when the system does not tell.
    [[nodiscard]] static std::size_t residentBytes();
    // The memory the system could give without swapping; 0 when unknown.
    [[nodiscard]] static std::size_t availableBytes();

    static constexpr const char *EnvironmentVariable = "TARVEL_MEMORY_BUDGET_MB";

private:
    std::size_t m_limit;
};
