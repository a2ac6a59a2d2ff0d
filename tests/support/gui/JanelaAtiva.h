#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

/// Shows a window and makes it the active one, as the window an operator works in: only there does a
/// click or a key move the focus from one control to another, so only there is an edit left as on a
/// desk.
///
///   ASSERT_TRUE(ExibirAtiva(*form));
inline testing::AssertionResult ExibirAtiva(QWidget& janela) {
  janela.show();
  janela.activateWindow();
  if (QTest::qWaitForWindowActive(&janela)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the window did not become active";
}
