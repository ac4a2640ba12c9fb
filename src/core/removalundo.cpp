#include "removalundo.h"

#include <algorithm>
#include <string>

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
    while (child && index-- > 0)
        child = child.next_sibling();
    return child;
}

} // namespace

struct RemovalUndo::Removal
{
    pugi::xml_document copy;
    // From the document down to the parent, each an index among siblings.
    std::vector<std::size_t> parentPath;
    std::string parentName;
    std::size_t index = 0;
};

RemovalUndo::RemovalUndo() = default;
RemovalUndo::~RemovalUndo() = default;

void RemovalUndo::clear()
{
    m_removals.clear();
}

bool RemovalUndo::remove(pugi::xml_node element)
{
    pugi::xml_node parent = element.parent();
    if (!element || !parent)
        return false;
    auto removal = std::make_unique<Removal>();
    removal->copy.append_copy(element);
    removal->index = indexAmongSiblings(element);
    removal->parentName = parent.name();
    // A loop, not recursion: the document may nest deeper than the stack.
    for (pugi::xml_node node = parent; node.parent(); node = node.parent())
        removal->parentPath.push_back(indexAmongSiblings(node));
    std::reverse(removal->parentPath.begin(), removal->parentPath.end());
    parent.remove_child(element);
    m_removals.push_back(std::move(removal));
    if (m_removals.size() > Depth)
        m_removals.pop_front();
    return true;
}

pugi::xml_node RemovalUndo::undo(pugi::xml_document &document)
{
    if (m_removals.empty())
        return {};
    const std::unique_ptr<Removal> removal = std::move(m_removals.back());
    m_removals.pop_back();
    pugi::xml_node parent = document;
    for (const std::size_t index : removal->parentPath)
        parent = childAt(parent, index);
    if (!parent || removal->parentName != parent.name())
        return {};
    const pugi::xml_node element = removal->copy.first_child();
    if (const pugi::xml_node before = childAt(parent, removal->index))
        return parent.insert_copy_before(element, before);
    return parent.append_copy(element);
}
