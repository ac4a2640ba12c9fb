#pragma once

#include "connectionnode.h"

#include <QDateTime>

#include <vector>

#include <pugixml.hpp>

namespace Connection {

// What the user did in the connection dialog, for its caller to commit to
// the history: the settings shown when it closed, whether they were
// confirmed, and how the dialog marked the entries it showed. Entries are
// known by their place among the connection nodes (see ConnectionNodes),
// as the history was when the dialog was filled.
struct Choice
{
    bool confirmed = false;
    ConnectionSettings settings;
    // The entries whose `active` mark went at some moment (a mark goes when
    // the dialog moves on to another entry), and the entry marked as the
    // one shown at the end; -1 for none.
    std::vector<int> unmarked;
    int marked = -1;
};

// Writes the choice into the history under `root`: the marks, then for
// confirmed settings (TCP ones only with an address) the confirmation
// (ConfirmConnection). Returns the node to open: none when nothing was
// confirmed, which closes the current link.
pugi::xml_node CommitChoice(pugi::xml_node root, const Choice &choice, const QDateTime &now);

} // namespace Connection
