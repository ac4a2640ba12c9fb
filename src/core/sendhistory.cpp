/*
 * Keeps sent lines newest first. m_position is the index of the line shown while stepping, with -1
 * meaning the user's own text, which is saved in m_typed when stepping starts.
 */
#include "sendhistory.h"

#include "xmlattribute.h"

namespace {

constexpr const char *LineName = "line";
constexpr const char *TextAttribute = "text";

} // namespace

void SendHistory::add(const QString &line)
{
    m_position = -1;
    if (line.isEmpty() || line.size() > MaxLineLength)
        return;
    // Removing before prepending leaves a single copy at the front. The resize then drops the
    // oldest lines beyond Limit.
    m_lines.removeAll(line);
    m_lines.prepend(line);
    if (m_lines.size() > Limit)
        m_lines.resize(Limit);
}

bool SendHistory::older(const QString &typed, QString &line)
{
    // With three lines, positions run from 0 to 2. At position 2 nothing is older, so `line` stays
    // untouched.
    if (m_position + 1 >= m_lines.size())
        return false;
    if (m_position < 0)
        m_typed = typed;
    line = m_lines.at(++m_position);
    return true;
}

bool SendHistory::newer(QString &line)
{
    if (m_position < 0)
        return false;
    --m_position;
    // Stepping from position 0 back to -1 brings back the text saved when stepping began.
    line = m_position < 0 ? m_typed : m_lines.at(m_position);
    return true;
}

void SendHistory::load(const pugi::xml_node &element)
{
    m_lines.clear();
    m_position = -1;
    // Appended oldest first, so that a duplicate keeps its newest place.
    for (pugi::xml_node line = element.last_child(); line; line = line.previous_sibling()) {
        if (line.type() == pugi::node_element &&
            QLatin1StringView(line.name()) == QLatin1StringView(LineName))
            add(QString::fromUtf8(line.attribute(TextAttribute).value()));
    }
}

void SendHistory::loadAndTrim(pugi::xml_node element)
{
    load(element);
    if (element)
        save(element);
}

void SendHistory::save(pugi::xml_node element) const
{
    element.remove_children();
    for (const QString &text : m_lines)
        WriteAttribute(element.append_child(LineName), TextAttribute, text);
}
