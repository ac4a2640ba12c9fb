/*
 * Keeps an index over the presets subtree. m_entries maps an id to its node and group, and m_ids
 * maps a node's internal object back to its id, so both lookups take constant time. Each change
 * goes through a PresetStore function, then the index is updated, then the signal goes out. A
 * removal drops its ids from the index and hands the node to RemovalUndo, and undoRemoval indexes
 * it again under those ids.
 */
#include "presetmodel.h"

#include "configfile.h"
#include "presetstore.h"
#include "removalundo.h"
#include "xmlattribute.h"

TPresetModel::TPresetModel(ConfigFile &config, QObject *parent)
    : QObject(parent), m_config(config), m_removals(std::make_unique<RemovalUndo>())
{}

TPresetModel::~TPresetModel() = default;

// m_lastId is not reset, so the ids given here follow those of earlier loads and no id is handed
// out twice in the run.
void TPresetModel::load(pugi::xml_node presets)
{
    m_entries.clear();
    m_ids.clear();
    m_removals->clear();
    m_presets = presets;
    m_loaded = bool(presets);
    adoptGroups();
    emit modelReset();
}

pugi::xml_node TPresetModel::presetsElement()
{
    if (m_presets)
        return m_presets;
    // ConfigFile::child appends the element when the root lacks it; any groups it already holds
    // are indexed.
    m_presets = m_config.child(PresetStore::PresetsName);
    adoptGroups();
    return m_presets;
}

pugi::xml_node TPresetModel::nodeOf(Id id) const
{
    const auto entry = m_entries.constFind(id);
    return entry == m_entries.cend() ? pugi::xml_node() : entry->node;
}

TPresetModel::Id TPresetModel::idOf(const pugi::xml_node &node) const
{
    // Keyed by the internal object, so every handle to the same element finds the id; NoId for a
    // node never indexed.
    return m_ids.value(node.internal_object(), NoId);
}

TPresetModel::Id TPresetModel::index(const pugi::xml_node &node, Id group, Id id)
{
    // Counting on from m_lastId, which starts at NoId, the first id is 1; a given id is one that
    // undoRemoval takes back.
    if (id == NoId)
        id = ++m_lastId;
    m_entries.insert(id, {node, group});
    m_ids.insert(node.internal_object(), id);
    return id;
}

void TPresetModel::adoptGroups()
{
    for (const pugi::xml_node group : m_presets.children()) {
        if (PresetStore::IsElementOfKind(group, PresetStore::GroupName))
            adoptGroup(group);
    }
}

TPresetModel::Id TPresetModel::adoptGroup(const pugi::xml_node &group)
{
    // The group is indexed before its presets, so ids run in document order: a group taking 5
    // gives its two presets 6 and 7.
    const Id groupId = index(group, NoId);
    for (const pugi::xml_node preset : group.children()) {
        if (PresetStore::IsElementOfKind(preset, PresetStore::PresetName))
            index(preset, groupId);
    }
    return groupId;
}

void TPresetModel::forget(Id id)
{
    const auto entry = m_entries.constFind(id);
    if (entry == m_entries.cend())
        return;
    m_ids.remove(entry->node.internal_object());
    m_entries.remove(id);
}

bool TPresetModel::isGroup(Id id) const
{
    const auto entry = m_entries.constFind(id);
    return entry != m_entries.cend() && entry->group == NoId;
}

bool TPresetModel::isPreset(Id id) const
{
    const auto entry = m_entries.constFind(id);
    return entry != m_entries.cend() && entry->group != NoId;
}

QList<TPresetModel::Id> TPresetModel::groups() const
{
    QList<Id> ids;
    for (const pugi::xml_node child : m_presets.children()) {
        // Elements of other names carry no id, and NoId converts to false, so they are skipped.
        if (const Id id = idOf(child))
            ids << id;
    }
    return ids;
}

QList<TPresetModel::Id> TPresetModel::presets(Id group) const
{
    QList<Id> ids;
    if (!isGroup(group))
        return ids;
    for (const pugi::xml_node child : nodeOf(group).children()) {
        if (const Id id = idOf(child))
            ids << id;
    }
    return ids;
}

TPresetModel::Id TPresetModel::groupOf(Id preset) const
{
    // An unknown id yields a default Entry, whose group is NoId.
    return m_entries.value(preset).group;
}

QString TPresetModel::caption(Id id, const QString &whenMissing) const
{
    return ReadAttribute(nodeOf(id), "caption", whenMissing).toString();
}

QString TPresetModel::data(Id preset) const
{
    return isPreset(preset) ? ReadAttribute(nodeOf(preset), "data", QString()).toString()
                            : QString();
}

TPresetModel::Id TPresetModel::findGroup(const QString &caption) const
{
    return idOf(PresetStore::FindGroup(m_presets, caption));
}

TPresetModel::Id TPresetModel::appendPreset(const QString &groupCaption, const QString &caption,
                                            const QString &hexData)
{
    const pugi::xml_node preset =
        PresetStore::AppendPreset(presetsElement(), groupCaption, caption, hexData);
    Id group = idOf(preset.parent());
    // A parent without an id is the group PresetStore has just appended.
    if (group == NoId) {
        // A new group: the preset is its only one.
        group = adoptGroup(preset.parent());
        emit groupAdded(group);
    }
    // adoptGroup has already indexed the preset under its new group; indexing it again would give
    // it a second id.
    const Id id = idOf(preset) != NoId ? idOf(preset) : index(preset, group);
    emit presetAdded(id);
    return id;
}

bool TPresetModel::setPreset(Id preset, const QString &caption, const QString &groupCaption,
                             const QString &hexData)
{
    if (!isPreset(preset))
        return false;
    const pugi::xml_node node = nodeOf(preset);
    WriteAttribute(node, "caption", caption);
    WriteAttribute(node, "data", hexData);
    const Id oldGroup = groupOf(preset);
    PresetStore::MovePresetToGroup(m_presets, node, groupCaption);
    Id newGroup = idOf(node.parent());
    // A new group holds only this preset, which is known already.
    const bool newGroupMade = newGroup == NoId;
    // Only the group is indexed, not adopted: adoptGroup would index the preset a second time
    // under a new id.
    if (newGroupMade)
        newGroup = index(node.parent(), NoId);
    m_entries[preset].group = newGroup;
    if (newGroupMade)
        emit groupAdded(newGroup);
    emit presetChanged(preset);
    // A preset left in its group keeps its place, so only a change of group counts as a move.
    if (newGroup != oldGroup)
        emit presetMoved(preset);
    return true;
}

bool TPresetModel::renameGroup(Id group, const QString &caption)
{
    if (!isGroup(group))
        return false;
    WriteAttribute(nodeOf(group), "caption", caption);
    emit groupChanged(group);
    return true;
}

bool TPresetModel::move(Id id, int direction)
{
    const bool group = isGroup(id);
    // An id that does not resolve is refused before MoveElement sees a null node; a preset moves
    // only among the presets of its own group.
    if (!contains(id) ||
        !PresetStore::MoveElement(
            nodeOf(id), group ? PresetStore::GroupName : PresetStore::PresetName, direction))
        return false;
    if (group)
        emit groupMoved(id);
    else
        emit presetMoved(id);
    return true;
}

std::vector<TPresetModel::Id> TPresetModel::idsWithin(Id id) const
{
    // For a preset, presets() returns nothing, so the list holds the preset alone.
    std::vector<Id> ids{id};
    for (const Id preset : presets(id))
        ids.push_back(preset);
    return ids;
}

bool TPresetModel::remove(Id id)
{
    if (!contains(id))
        return false;
    const bool group = isGroup(id);
    // The node, parent and ids are read before forget() erases the entries they come from.
    const pugi::xml_node node = nodeOf(id);
    const Id parent = groupOf(id);
    std::vector<Id> ids = idsWithin(id);
    // The index goes first: the nodes' memory may serve other elements later.
    for (const Id each : ids)
        forget(each);
    m_removals->remove(node, parent, std::move(ids));
    if (group)
        emit groupRemoved(id);
    else
        emit presetRemoved(id);
    return true;
}

bool TPresetModel::canUndo() const
{
    return m_removals->canUndo();
}

bool TPresetModel::undoRemoval()
{
    // The removal is taken off before the checks below, so one that cannot be put back is dropped.
    const std::unique_ptr<RemovalUndo::Removal> removal = m_removals->takeLast();
    if (!removal)
        return false;
    const bool group = removal->parent == NoId;
    const pugi::xml_node parent = group ? m_presets : nodeOf(removal->parent);
    if (!parent || (!group && !isGroup(removal->parent)))
        return false;
    const pugi::xml_node element = removal->restoreInto(parent);
    // The element and its presets take their ids back in the order they
    // were taken.
    auto key = removal->keys.cbegin();
    // Once the saved keys run out, NoId is passed and index() hands out a fresh id; keys 4, 5 and
    // 6 give the group 4 and its presets 5 and 6.
    const auto nextKey = [&key, &removal] { return key != removal->keys.cend() ? *key++ : NoId; };
    const Id id = index(element, removal->parent, nextKey());
    if (group) {
        for (const pugi::xml_node preset : element.children()) {
            if (PresetStore::IsElementOfKind(preset, PresetStore::PresetName))
                index(preset, id, nextKey());
        }
        emit groupAdded(id);
    } else {
        emit presetAdded(id);
    }
    return true;
}
