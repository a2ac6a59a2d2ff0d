#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

// The kiosk's tests show real widgets (offscreen), which needs a QApplication; this main takes the
// place of the support library's QCoreApplication one.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
