/*
 * Finds, adds and reorders the group and preset elements under a presets element. Element names
 * are matched without regard to case, and captions are matched exactly. Adding and moving both go
 * through FindOrAppendGroup, so a preset lands in the first group of its caption, or in a new
 * group at the end.
 */
#include "presetstore.h"

#include "core/xmlattribute.h"

namespace PresetStore {

bool IsElementOfKind(const pugi::xml_node &element, const char *kind)
{
    // Text and comment nodes fail the type check; "Group" and "GROUP" both match "group".
    return element.type() == pugi::node_element &&
           QLatin1StringView(element.name())
                   .compare(QLatin1StringView(kind), Qt::CaseInsensitive) == 0;
}

QString Caption(const pugi::xml_node &element)
{
    return QString::fromUtf8(element.attribute("caption").value());
}

pugi::xml_node FindGroup(const pugi::xml_node &presets, const QString &caption)
{
    // The caption is encoded once, for the byte comparison in the loop.
    const QByteArray wanted = caption.toUtf8();
    for (const pugi::xml_node group : presets.children()) {
        const pugi::xml_attribute attribute = group.attribute("caption");
        // A caption that is not valid UTF-8 (a file edited by hand) is
        // shown, and so asked for, as it decodes.
        if (IsElementOfKind(group, GroupName) && attribute &&
            (QByteArrayView(attribute.value()) == wanted || Caption(group) == caption))
            return group;
    }
    return {};
}

namespace {

pugi::xml_node FindOrAppendGroup(pugi::xml_node presets, const QString &caption)
{
    pugi::xml_node group = FindGroup(presets, caption);
    if (!group) {
        group = presets.append_child(GroupName);
        WriteAttribute(group, "caption", caption);
    }
    return group;
}

} // namespace

pugi::xml_node AppendPreset(pugi::xml_node presets, const QString &groupCaption,
                            const QString &caption, const QString &hexData)
{
    pugi::xml_node group = FindOrAppendGroup(presets, groupCaption);
    // The preset goes after every child of the group, elements of other names included.
    pugi::xml_node preset = group.append_child(PresetName);
    WriteAttribute(preset, "caption", caption);
    WriteAttribute(preset, "data", hexData);
    return preset;
}

pugi::xml_node MovePresetToGroup(pugi::xml_node presets, pugi::xml_node preset,
                                 const QString &groupCaption)
{
    pugi::xml_node group = preset.parent();
    // A preset already in a group of that caption stays there, even when that group is not the
    // first of the caption, which FindGroup would pick.
    if (group.parent() == presets && IsElementOfKind(group, GroupName) &&
        Caption(group) == groupCaption)
        return preset;
    return FindOrAppendGroup(presets, groupCaption).append_move(preset);
}

pugi::xml_node NeighbourOfKind(const pugi::xml_node &element, const char *kind, int direction)
{
    // Any negative direction looks back; zero and positive directions look forward.
    pugi::xml_node sibling = direction < 0 ? element.previous_sibling() : element.next_sibling();
    while (sibling && !IsElementOfKind(sibling, kind))
        sibling = direction < 0 ? sibling.previous_sibling() : sibling.next_sibling();
    return sibling;
}

bool MoveElement(pugi::xml_node element, const char *kind, int direction)
{
    const pugi::xml_node neighbour = NeighbourOfKind(element, kind, direction);
    if (!neighbour)
        return false;
    pugi::xml_node parent = element.parent();
    // The result is pugixml's moved node, which converts to false when the move fails.
    return direction < 0 ? bool(parent.insert_move_before(element, neighbour))
                         : bool(parent.insert_move_after(element, neighbour));
}

} // namespace PresetStore
