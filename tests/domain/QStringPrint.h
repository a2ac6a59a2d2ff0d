#pragma once

#include <ostream>

#include <QString>

// Lets GoogleTest print QString values in failure messages (found by argument-dependent lookup).
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
