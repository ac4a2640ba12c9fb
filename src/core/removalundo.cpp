/*
 * Keeps copies of removed XML elements with their index among their siblings, so each can be put
 * back at that place. The deque holds the newest at its back and is trimmed to Depth from its
 * front.
 */
#include "removalundo.h"

namespace {

std::size_t indexAmongSiblings(const pugi::xml_node &node)
{
    std::size_t index = 0;
    for (pugi::xml_node sibling = node.previous_sibling(); sibling;
         sibling = sibling.previous_sibling())
        ++index;
    return index;
}

pugi::xml_node childAt(const pugi::xml_node &parent, std::size_t index)
{
    pugi::xml_node child = parent.first_child();
    // The loop stops after `index` steps. A null result means the parent now has fewer children,
    // and restoreInto then appends instead.
    while (child && index-- > 0)
        child = child.next_sibling();
    return child;
}

} // namespace

pugi::xml_node RemovalUndo::Removal::restoreInto(pugi::xml_node parent) const
{
    const pugi::xml_node element = copy.first_child();
    if (const pugi::xml_node before = childAt(parent, index))
        return parent.insert_copy_before(element, before);
    return parent.append_copy(element);
}

RemovalUndo::RemovalUndo() = default;
RemovalUndo::~RemovalUndo() = default;

void RemovalUndo::clear()
{
    m_removals.clear();
}

bool RemovalUndo::remove(pugi::xml_node element, quint64 parent, std::vector<quint64> keys)
{
    pugi::xml_node parentNode = element.parent();
    if (!element || !parentNode)
        return false;
    auto removal = std::make_unique<Removal>();
    // The element is copied before remove_child, because pugixml frees the removed node.
    removal->copy.append_copy(element);
    removal->index = indexAmongSiblings(element);
    removal->parent = parent;
    removal->keys = std::move(keys);
    parentNode.remove_child(element);
    m_removals.push_back(std::move(removal));
    // Once Depth is exceeded the oldest entry is dropped, so the 51st removal forgets the first.
    if (m_removals.size() > Depth)
        m_removals.pop_front();
    return true;
}

std::unique_ptr<RemovalUndo::Removal> RemovalUndo::takeLast()
{
    if (m_removals.empty())
        return nullptr;
    std::unique_ptr<Removal> removal = std::move(m_removals.back());
    m_removals.pop_back();
    return removal;
}
