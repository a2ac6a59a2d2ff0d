#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

// Every test binary runs with a Qt application object, as the programs do.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
