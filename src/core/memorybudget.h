#pragma once

#include <cstddef>

// How much memory the program may hold, counted as its resident memory
// (what the system really gave it), so that a flood of traffic stops being
// taken in before the system runs out. A share of the budget is kept for
// the link's own queue (linkQueueShare), so that the program as a whole,
// queue included, stays within the budget.
class MemoryBudget
{
public:
    explicit MemoryBudget(std::size_t limitBytes) : m_limit(limitBytes) {}

    // $TARVEL_MEMORY_BUDGET_MB megabytes (10^6 bytes) when set to a number;
    // else what the program holds now plus half of the memory the system
    // has available now.
    [[nodiscard]] static MemoryBudget fromSystem();

    [[nodiscard]] std::size_t limit() const { return m_limit; }
    // The most a link's queue may hold: a quarter of the budget.
    [[nodiscard]] std::size_t linkQueueShare() const { return m_limit / 4; }
    // The memory held, less the `queued` bytes of the link's queue, passes
    // what the budget leaves besides the queue's share. The queue fills
    // while nothing is taken in, within its share, and must not keep the
    // budget exceeded.
    [[nodiscard]] bool isExceeded(std::size_t queued = 0) const
    {
        const std::size_t held = residentBytes();
        return held > queued && held - queued > m_limit - linkQueueShare();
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
