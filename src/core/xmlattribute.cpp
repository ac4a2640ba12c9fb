/*
 * Reads and writes pugixml attributes as Qt values. Reads fall back to a default or throw AppError
 * or ConversionError, and ReadIntAttribute rethrows with the file and element added. Writes always
 * go through UTF-8 text, with booleans as "True" or "False".
 */
#include "xmlattribute.h"

#include "apperror.h"

#include <QLocale>

QVariant ReadAttribute(const pugi::xml_node &element, const char *name,
                       const QVariant &defaultValue, bool fixDecimal)
{
    QVariant value = defaultValue;
    if (element) {
        if (const pugi::xml_attribute attribute = element.attribute(name))
            value = QString::fromUtf8(attribute.value());
    }
    if (fixDecimal && value.isValid() && !value.isNull())
        value = FixDecimalSeparator(value.toString());
    if (!value.isValid())
        throw AppError(QStringLiteral("Variant is Empty !!!! ***"));
    if (value.isNull())
        throw AppError(QStringLiteral("Variant is Null !!!! ***"));
    return value;
}

QString FixDecimalSeparator(const QString &text)
{
    // decimalPoint() returns a string. A separator longer than one character becomes a null QChar,
    // which leaves the text unchanged.
    const QString separator = QLocale::system().decimalPoint();
    return FixDecimalSeparator(text, separator.size() == 1 ? separator.front() : QChar());
}

QString FixDecimalSeparator(const QString &text, QChar decimalSeparator)
{
    QString fixed = text;
    // With ',' the text "1.5" becomes "1,5"; with '.' the text "1,5" becomes "1.5". Every
    // occurrence is replaced, not just the first.
    if (decimalSeparator == u',')
        fixed.replace(u'.', u',');
    else if (decimalSeparator == u'.')
        fixed.replace(u',', u'.');
    return fixed;
}

int VariantToInt(const QVariant &value)
{
    // An int variant is returned as it is. Anything else goes through its trimmed text, so " 42 "
    // reads as 42 while "4.2" throws.
    if (value.metaType() == QMetaType::fromType<int>())
        return value.toInt();
    const QString text = value.toString();
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError::invalidInteger(text);
    return number;
}

int ReadIntAttribute(const pugi::xml_node &element, const char *name, int fallback,
                     const QString &file)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        return fallback;
    try {
        // A ConversionError is rethrown with the file, the element's name in angle brackets, and
        // the attribute's name.
        return VariantToInt(QString::fromUtf8(attribute.value()));
    } catch (const ConversionError &error) {
        throw error.at(file, QStringLiteral("<%1>").arg(QString::fromUtf8(element.name())),
                       QString::fromLatin1(name));
    }
}

bool VariantToBool(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool();
    const QString text = value.toString().trimmed();
    // Words are tried before numbers, so "TRUE", "2" and "-1" are all true, while "yes" throws.
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return number != 0;
}

void WriteAttribute(pugi::xml_node node, const char *name, const QString &value)
{
    // An existing attribute is reused, so the element never gets the name twice.
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

void WriteAttribute(pugi::xml_node node, const char *name, int value)
{
    WriteAttribute(node, name, QString::number(value));
}

void WriteAttribute(pugi::xml_node node, const char *name, bool value)
{
    WriteAttribute(node, name, QString::fromLatin1(BoolToText(value)));
}
