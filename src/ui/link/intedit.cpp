/*
 * Reads integers from typed text and keeps TIntEdit's stored value inside its range. Value reads
 * the text alone. StepValue and CheckValue also read the text, but fall back to the stored value
 * or correct towards it. Every store goes through SetValue, which clamps the value and rewrites
 * the text through UpdateText.
 */
#include "intedit.h"

#include "core/beep.h"
#include "ui/common/messagebox.h"

#include <limits>

namespace {

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= u'0' && u <= u'9')
        digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
        digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        digit = u - u'A' + 10;
    return digit < base ? digit : -1;
}

int clamp(qint64 value, int minimum, int maximum)
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return int(value);
}

} // namespace

TypedInteger ReadTypedInteger(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < size && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < size && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A digit that would leave the range of an int does not fit either.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min())
                                  : qint64(std::numeric_limits<int>::max());
    qint64 magnitude = 0;
    bool anyDigit = false;
    for (; i < size; ++i) {
        const int digit = digitValue(text[i], base);
        // Reading stops at the first character that is no digit, or whose digit would pass the
        // limit: "2147483648" stops before its last 8 and gives 214748364, incomplete.
        if (digit < 0 || magnitude * base + digit > limit)
            break;
        magnitude = magnitude * base + digit;
        anyDigit = true;
    }
    return {int(negative ? -magnitude : magnitude), anyDigit && i == size};
}

TIntEdit::TIntEdit(QWidget *parent) : TMyCustomNumEdit(parent)
{
    UpdateText();
}

int TIntEdit::Value() const
{
    const TypedInteger typed = ReadTypedInteger(text());
    return typed.complete ? typed.value : 0;
}

void TIntEdit::SetValue(int value)
{
    // An empty range, with min equal to max, stores that one value whatever is asked.
    m_value = m_minValue == m_maxValue ? m_minValue : clamp(value, m_minValue, m_maxValue);
    UpdateText();
}

void TIntEdit::SetMinValue(int value)
{
    // A minimum above the maximum is cut down to it, e.g. 200 with maximum 100 becomes 100.
    m_minValue = qMin(value, m_maxValue);
    SetValue(m_value);
}

void TIntEdit::SetMaxValue(int value)
{
    m_maxValue = qMax(value, m_minValue);
    SetValue(m_value);
}

void TIntEdit::SetIncrement(int value)
{
    if (value > 0)
        m_increment = value;
}

int TIntEdit::typedValueOrStored() const
{
    const TypedInteger typed = ReadTypedInteger(text());
    return typed.complete ? typed.value : m_value;
}

void TIntEdit::StepValue(int direction, bool page)
{
    SetValue(typedValueOrStored());
    qint64 step = m_increment;
    if (IsCtrlHeld())
        step *= 10;
    if (page)
        step *= m_pageMult;
    // The step is worked out in 64 bits: Increment 1 with Ctrl and a page step of PageMult 10
    // moves by 100. The sum is clamped to int before SetValue clamps it to the range.
    const qint64 target = direction == 0 ? qint64(m_value) + step : qint64(m_value) - step;
    SetValue(clamp(target, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void TIntEdit::UpdateText()
{
    if (Colored()) {
        if (m_value < 0)
            SetTextColor(QColor(128, 0, 0));
        else if (m_value == 0)
            SetTextColor(Qt::black);
        else
            SetTextColor(QColor(0, 0, 128));
    }
    setText(QString::number(m_value));
}

bool TIntEdit::CheckValue()
{
    const TypedInteger typed = ReadTypedInteger(text());
    // With an empty range, any whole integer passes here, and SetValue then replaces it by the one
    // allowed value.
    if (typed.complete &&
        (m_minValue == m_maxValue || (typed.value >= m_minValue && typed.value <= m_maxValue))) {
        SetValue(typed.value);
        return true;
    }
    if (FailureBeep())
        Beep();
    if (AutoCorrect()) {
        // Correction clamps what was read before the first bad character: "12a" in 0 to 100
        // becomes 12, and an empty text reads 0.
        SetValue(clamp(typed.value, m_minValue, m_maxValue));
        return true;
    }
    ShowWarning(this,
                QStringLiteral("%1 musí být v rozmezí od %2 do %3!")
                    .arg(ShowName(), QString::number(m_minValue), QString::number(m_maxValue)));
    // Focus returns with the text selected for retyping; false tells the caller the edit may not
    // be left.
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}
