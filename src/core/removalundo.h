#pragma once

#include <QtGlobal>

#include <pugixml.hpp>

#include <deque>
#include <memory>
#include <vector>

// Elements removed from a document, kept so that the removals can be taken
// back, the last one first. Each removal keeps a copy of the element, its
// index among its parent's children, and what the remover needs to put it
// back: a key that finds the parent again and the keys it knew the element
// and its descendants by. Keys, not places in the document, find the
// parent: the document may have been reordered meanwhile.
class RemovalUndo
{
public:
    // How many removals are kept; the oldest are forgotten beyond it.
    static constexpr std::size_t Depth = 50;

    struct Removal
    {
        pugi::xml_document copy;
        std::size_t index = 0;
        quint64 parent = 0;
        std::vector<quint64> keys;

        // Puts a copy back among the parent's children at the index, or at
        // their end when the parent has fewer children now. Returns it.
        pugi::xml_node restoreInto(pugi::xml_node parent) const;
    };

    RemovalUndo();
    ~RemovalUndo();
    RemovalUndo(const RemovalUndo &) = delete;
    RemovalUndo &operator=(const RemovalUndo &) = delete;

    // Removes the element from its document, remembering it. A null
    // element, or one without a parent, is left alone (false).
    bool remove(pugi::xml_node element, quint64 parent, std::vector<quint64> keys);
    [[nodiscard]] bool canUndo() const { return !m_removals.empty(); }
    // The last removal, no longer kept; null when there is none.
    std::unique_ptr<Removal> takeLast();
    void clear();

private:
    std::deque<std::unique_ptr<Removal>> m_removals;
};
