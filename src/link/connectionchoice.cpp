#include "connectionchoice.h"

#include "core/xmlattribute.h"

namespace Connection {

namespace {

// A mark taken away and set again goes to the end of the node's attributes,
// as it always went when the dialog wrote it at once.
void writeMarks(const std::vector<pugi::xml_node> &nodes, const Choice &choice)
{
    const auto nodeAt = [&nodes](int index) {
        return index >= 0 && std::size_t(index) < nodes.size() ? nodes[std::size_t(index)]
                                                               : pugi::xml_node();
    };
    for (const int index : choice.unmarked)
        nodeAt(index).remove_attribute("active");
    if (const pugi::xml_node shown = nodeAt(choice.marked))
        WriteAttribute(shown, "active", true);
}

} // namespace

pugi::xml_node CommitChoice(pugi::xml_node root, const Choice &choice, const QDateTime &now)
{
    writeMarks(ConnectionNodes(root), choice);
    if (!choice.confirmed ||
        (choice.settings.kind == Kind::Tcp && choice.settings.address.isEmpty()))
        return {};
    return ConfirmConnection(root, choice.settings, now);
}

} // namespace Connection
