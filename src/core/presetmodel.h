#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <pugixml.hpp>

#include <memory>

class ConfigFile;
class RemovalUndo;

// The presets of the configuration document (the element forms are
// PresetStore's), each group and preset known by an id. An id is given when
// the element is loaded or added, stays with it while it is moved or
// changed, and never goes to another element in the run: once the element
// is removed, its id no longer resolves. A removal taken back brings the
// element back with the ids it had, so that whatever still knows them finds
// it again. Ids are looked up in constant time: the model's own operations,
// the only way the program changes presets, keep its index up to date.
//
// The operations change the document only; writing config.xml is left to
// whoever asked for the change, as the moment of writing depends on who
// that was. Each signal comes once the document shows the change.
class TPresetModel : public QObject
{
    Q_OBJECT

public:
    using Id = quint64;
    static constexpr Id NoId = 0;

    explicit TPresetModel(ConfigFile &config, QObject *parent = nullptr);
    ~TPresetModel() override;

    // Takes the presets element of the configuration loaded at start: every
    // group and preset in it gets a new id, and removals can no longer be
    // taken back.
    void load(pugi::xml_node presets);
    // Whether load() was given an element: only then can presets be
    // reordered. Without it, the first preset added makes the element.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

    [[nodiscard]] bool isGroup(Id id) const;
    [[nodiscard]] bool isPreset(Id id) const;
    [[nodiscard]] bool contains(Id id) const { return isGroup(id) || isPreset(id); }
    // The groups, and the presets of a group, in document order.
    [[nodiscard]] QList<Id> groups() const;
    [[nodiscard]] QList<Id> presets(Id group) const;
    // The group a preset is in; NoId for anything else.
    [[nodiscard]] Id groupOf(Id preset) const;
    // The element's caption; `whenMissing` when it has none or the id does
    // not resolve.
    [[nodiscard]] QString caption(Id id, const QString &whenMissing = {}) const;
    // The preset's data as stored: hex text, or anything a hand-edited file
    // holds.
    [[nodiscard]] QString data(Id preset) const;
    // The first group whose caption equals `caption` exactly (case counts);
    // a group without a caption never matches. NoId when none does.
    [[nodiscard]] Id findGroup(const QString &caption) const;

    // Appends a preset at the end of the first group of that caption,
    // appending the group at the end when there is none. Returns the preset.
    Id appendPreset(const QString &groupCaption, const QString &caption, const QString &hexData);
    // Gives the preset its caption and data, and moves it to the end of the
    // group of `groupCaption` (appended when missing) unless it is in a group
    // of that caption already. False, with nothing changed, for an id that
    // is no preset.
    bool setPreset(Id preset, const QString &caption, const QString &groupCaption,
                   const QString &hexData);
    bool renameGroup(Id group, const QString &caption);
    // Moves the group or preset just before the nearest one of its kind
    // above it (direction -1) or just after the nearest one below it (1),
    // skipping elements of other names. False, with nothing changed, when
    // there is none.
    bool move(Id id, int direction);
    // Removes the group (with its presets) or the preset, so that the
    // removal can be taken back. False for an id that does not resolve.
    bool remove(Id id);
    [[nodiscard]] bool canUndo() const;
    // Puts the last removed element back at its place among its parent's
    // children: a group among the groups, a preset into its group. False
    // when there is nothing to put back, or its group is gone (that removal
    // is dropped).
    bool undoRemoval();

signals:
    // Every id changed: the presets were loaded.
    void modelReset();
    // A new group (made for a preset, or put back), or a new preset.
    void groupAdded(TPresetModel::Id group);
    void presetAdded(TPresetModel::Id preset);
    // The id no longer resolves; a group's presets went with it.
    void groupRemoved(TPresetModel::Id group);
    void presetRemoved(TPresetModel::Id preset);
    // Another place among its siblings, or for a preset another group.
    void groupMoved(TPresetModel::Id group);
    void presetMoved(TPresetModel::Id preset);
    // Another caption, or for a preset other data.
    void groupChanged(TPresetModel::Id group);
    void presetChanged(TPresetModel::Id preset);

private:
    struct Entry
    {
        pugi::xml_node node;
        // A preset's group; NoId for a group.
        Id group = NoId;
    };

    // The presets element, made when there is none yet.
    pugi::xml_node presetsElement();
    [[nodiscard]] pugi::xml_node nodeOf(Id id) const;
    [[nodiscard]] Id idOf(const pugi::xml_node &node) const;
    // Indexes every group of the presets element, with its presets.
    void adoptGroups();
    // Indexes a group not known yet (with its presets) and says so.
    Id adoptGroup(const pugi::xml_node &group);
    Id index(const pugi::xml_node &node, Id group, Id id = NoId);
    void forget(Id id);
    // The ids of the element and of the presets in it, in document order.
    [[nodiscard]] std::vector<Id> idsWithin(Id id) const;

    ConfigFile &m_config;
    pugi::xml_node m_presets;
    bool m_loaded = false;
    Id m_lastId = NoId;
    QHash<Id, Entry> m_entries;
    QHash<const void *, Id> m_ids;
    std::unique_ptr<RemovalUndo> m_removals;
};
