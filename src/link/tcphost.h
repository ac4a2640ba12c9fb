#pragma once

#include <QString>

#include <optional>

// The host a TCP link connects to, as typed: a numeric IPv4 address (four
// decimal numbers 0 to 255; the short and hexadecimal forms that address
// parsers also accept are refused) or a host name (labels of letters,
// digits and hyphens parted by dots, such as `localhost` or
// `converter.lab`), which is looked up when connecting. The host as the
// socket takes it, or nothing with the reason in `why`.
[[nodiscard]] std::optional<QString> TcpHost(const QString &typed, QString *why = nullptr);
