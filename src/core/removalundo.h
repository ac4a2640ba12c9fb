#pragma once

#include <pugixml.hpp>

#include <deque>
#include <memory>
#include <vector>

// Removes elements of a document so that the removals can be taken back,
// the last one first. Each removal keeps a copy of the element and where it
// was: the path to its parent (the index of each ancestor among its
// siblings, from the document down) and its index among the parent's
// children. Undoing puts the copy back there. A path whose parent has gone
// or changed its name puts the element nowhere: that removal is dropped.
class RemovalUndo
{
public:
    // How many removals are kept; the oldest are forgotten beyond it.
    static constexpr std::size_t Depth = 50;

    RemovalUndo();
    ~RemovalUndo();
    RemovalUndo(const RemovalUndo &) = delete;
    RemovalUndo &operator=(const RemovalUndo &) = delete;

    // Removes the element from its document, remembering it. A null
    // element, or one without a parent, is left alone (false).
    bool remove(pugi::xml_node element);
    [[nodiscard]] bool canUndo() const { return !m_removals.empty(); }
    // Puts the last removed element back into `document` and returns it;
    // null when there is nothing to undo or its place is gone.
    pugi::xml_node undo(pugi::xml_document &document);
    void clear();

private:
    struct Removal;
    std::deque<std::unique_ptr<Removal>> m_removals;
};
