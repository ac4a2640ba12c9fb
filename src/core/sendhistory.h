#pragma once

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

// The lines sent from the send line, newest first: a line sent again moves
// to the front instead of being kept twice, and the oldest fall off beyond
// Limit. A line longer than MaxLineLength is sent but not remembered, so
// that config.xml stays small. Stepping through them (older / newer) starts from the line being
// typed, which comes back when stepping past the newest.
//
// Kept in the configuration document as
//
//   <sendhistory><line text="AT{13}"/>...</sendhistory>
class SendHistory
{
public:
    static constexpr qsizetype Limit = 100;
    static constexpr qsizetype MaxLineLength = 64 * 1024;
    static constexpr const char *ElementName = "sendhistory";

    // Puts the line at the front; an empty or overlong line is not kept.
    // Ends stepping.
    void add(const QString &line);
    [[nodiscard]] const QStringList &lines() const { return m_lines; }

    // The next older line, remembering `typed` when stepping starts; false
    // (and `line` untouched) when there is none.
    bool older(const QString &typed, QString &line);
    // The next newer line, or the typed line once past the newest; false
    // when not stepping.
    bool newer(QString &line);
    // The line shown is the user's own again (typed or edited).
    void stopStepping() { m_position = -1; }

    // Replaces the lines by those of the element (newest first), keeping
    // the rules of add(); a null element leaves none.
    void load(const pugi::xml_node &element);
    // The same, then makes the element hold only what was kept, so that a
    // hand-made or older history is not saved back whole.
    void loadAndTrim(pugi::xml_node element);
    // Writes the lines as the element's only children.
    void save(pugi::xml_node element) const;

private:
    QStringList m_lines;
    QString m_typed;
    qsizetype m_position = -1;
};
