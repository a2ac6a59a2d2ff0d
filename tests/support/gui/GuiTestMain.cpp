#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

// Test programs of forms run with a widget application, as the kiosk does: offscreen unless another
// platform is asked for (also when CTest lists the tests).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
