#pragma once

#include <QTest>
#include <functional>

namespace kiosk_fixture {

/// Handles events until `pronto` holds; false after `prazoMs`. The kiosk's tests wait with it, and
/// assert its answer: the QTRY macros' failure reaches QTest alone, GoogleTest never sees it.
inline bool Aguardar(const std::function<bool()>& pronto, int prazoMs = 5000) {
  return QTest::qWaitFor(pronto, prazoMs);
}

}  // namespace kiosk_fixture
