// The rate limit of repeated faults' log rows, on a clock the test moves.

#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>

#include "framework/LogLimitado.h"

namespace {

using namespace std::chrono_literals;

class LogLimitadoTest : public testing::Test {
 protected:
  void SetUp() override {
    escala_ = TClock::Scale();
    TClock::SetScale(1.0);
  }
  void TearDown() override { TClock::SetScale(escala_); }

  TZVRLogLimitado::EscreverFn Escrever() {
    return [this](const QString& linha) { linhas_ << linha; };
  }

  std::chrono::steady_clock::time_point agora_{};
  TZVRLogLimitado limite_{10s, [this] { return agora_; }};
  QStringList linhas_;
  double escala_ = 1.0;
};

TEST_F(LogLimitadoTest, FloodOfOneKind_OneRowPerIntervalWithTheCountOfThoseNotWritten) {
  for (int i = 1; i <= 500; ++i) limite_.Registrar("lixo", QString("falha %1").arg(i), Escrever());
  EXPECT_EQ(linhas_, QStringList{"falha 1"});

  // Within the interval nothing more goes out, however often it is asked.
  agora_ += 9999ms;
  limite_.Descarregar();
  EXPECT_EQ(linhas_.size(), 1);

  // Once it has passed, the last fault held back goes out with the count of the others.
  agora_ += 1ms;
  limite_.Descarregar();
  EXPECT_EQ(linhas_.last(), "falha 500 (mais 498 ocorrências não registradas)");
  limite_.Descarregar();
  EXPECT_EQ(linhas_.size(), 2);

  // A new fault within the next interval is held back again; one after it goes out with the count.
  limite_.Registrar("lixo", "falha 501", Escrever());
  agora_ += 10s;
  limite_.Registrar("lixo", "falha 502", Escrever());
  EXPECT_EQ(linhas_.last(), "falha 502 (mais 1 ocorrências não registradas)");
  EXPECT_EQ(linhas_.size(), 3);
}

TEST_F(LogLimitadoTest, KindsAreCountedApart_AndTheEndWritesWhatIsHeldBack) {
  limite_.Registrar("lixo", "a1", Escrever());
  limite_.Registrar("recusa", "b1", Escrever());
  limite_.Registrar("lixo", "a2", Escrever());
  limite_.Registrar("recusa", "b2", Escrever());
  limite_.Registrar("recusa", "b3", Escrever());
  EXPECT_EQ(linhas_, (QStringList{"a1", "b1"}));
  limite_.Descarregar(true);
  EXPECT_EQ(linhas_, (QStringList{"a1", "b1", "a2", "b3 (mais 1 ocorrências não registradas)"}));
}

TEST_F(LogLimitadoTest, SummedUpFaults_AllowedOncePerInterval) {
  EXPECT_TRUE(limite_.Liberado("descartadas"));
  EXPECT_FALSE(limite_.Liberado("descartadas"));
  EXPECT_TRUE(limite_.Liberado("outra"));
  agora_ += 10s;
  EXPECT_TRUE(limite_.Liberado("descartadas"));
}

TEST_F(LogLimitadoTest, IntervalIsNominal) {
  TClock::SetScale(0.01);  // 10 s nominal pass in 100 ms
  limite_.Registrar("lixo", "a1", Escrever());
  limite_.Registrar("lixo", "a2", Escrever());
  agora_ += 100ms;
  limite_.Descarregar();
  EXPECT_EQ(linhas_, (QStringList{"a1", "a2"}));
}

}  // namespace
