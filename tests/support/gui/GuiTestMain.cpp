#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

// Test programs of forms run with a widget application, as the kiosk does (offscreen in the tests).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
