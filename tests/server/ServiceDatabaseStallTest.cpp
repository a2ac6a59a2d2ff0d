// The real ZelvorSRV stopped while its database stalls: the program runs with a Henry entry
// controller (the simulator) and reaches the Firebird car park through the fault proxy, which stops
// forwarding anything while a read is being decided. SIGTERM still ends it within 3 s; a stop that
// hangs or crashes shows what the server's threads were doing.

#include <gtest/gtest.h>

#include "tests/server/support/ServidorBancoParado.h"

namespace {

TEST(ServiceDatabaseStallTest, SigtermEndsTheServerWithinThreeSecondsWhileTheDatabaseStalls) {
  access_fixture::AccessDatabase base("srv_banco_parado");
  base.SeedStandard();
  ServidorBancoParado servidor(base);

  const ServidorBancoParado::Parada p = servidor.PararDuranteUmaLeitura("880000000001", "880000000002");
  ASSERT_TRUE(p.pronto) << p.motivo.toStdString() << "\n" << p.erros.toStdString();

  ASSERT_TRUE(p.terminou) << "still running 10 s after SIGTERM; its threads at the limit:\n"
                          << p.oQueFazia.toStdString() << "\nstandard error:\n"
                          << p.erros.toStdString();
  ASSERT_FALSE(p.porSinal) << "ended by signal " << p.codigo << "; its threads:\n"
                           << p.oQueFazia.toStdString() << "\nstandard error:\n"
                           << p.erros.toStdString();
  EXPECT_LT(p.ms, ServidorBancoParado::kLimiteMs) << "its threads at the limit:\n"
                                                  << p.oQueFazia.toStdString() << "\nstandard error:\n"
                                                  << p.erros.toStdString();
  EXPECT_EQ(p.codigo, 0) << p.erros.toStdString();

  // Nothing was released for the read the stalled database could not decide, and nothing recorded.
  EXPECT_EQ(p.liberacoes, 1);
  EXPECT_EQ(base.Scalar("select count(*) from VUVAV_MOVTO"), "1");
}

}  // namespace
