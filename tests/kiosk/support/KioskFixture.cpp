/*
 * Holds KioskTest's shared database and seed, which SetUpTestSuite fills in.
 */
#include "tests/kiosk/support/KioskFixture.h"

namespace kiosk_fixture {
KioskDatabase* KioskTest::base_ = nullptr;
KioskSeed KioskTest::seed_;
}  // namespace kiosk_fixture
