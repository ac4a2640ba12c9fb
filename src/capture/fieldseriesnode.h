#pragma once

#include "fieldseries.h"

#include <pugixml.hpp>

#include <optional>

// A field series as config.xml keeps it: a `series` element with `name`,
// `colour`, `adr`, `sig` and `inst` (left out for any), `dataOffset`,
// `type` (u8 ... DALLAS), `scale` and `valueOffset`.
void WriteFieldSeries(pugi::xml_node node, const FieldSeries &series);
// None when an attribute holds a value the series cannot take.
[[nodiscard]] std::optional<FieldSeries> ReadFieldSeries(const pugi::xml_node &node);
