#pragma once

#include <QString>

/// Whether a typed password equals the expected one. Every byte of the longer of the two is looked at
/// whatever the result, so the time taken does not tell how much of a guess was right.
bool SenhaConfere(const QString& digitada, const QString& esperada);
