#pragma once
#include <QString>
#include <optional>

namespace ovix {
// "+86" followed by a mainland mobile number (11 digits starting with 1); the prefix is optional
// on input and always present on output.
std::optional<QString> normalizePhone(const QString &text);
} // namespace ovix
