#pragma once

#include <QByteArrayView>

// Whether the pattern occurs in the data; an empty pattern occurs in any.
// Made for datagrams, mostly a few dozen bytes long: the search is run for
// each of millions of them.
[[nodiscard]] bool ContainsBytes(QByteArrayView data, QByteArrayView pattern) noexcept;
