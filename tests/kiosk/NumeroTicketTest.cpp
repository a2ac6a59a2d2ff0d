/*
 * Checks two helpers against tables of cases. NumeroTicketParaConsulta turns a scanned ticket into
 * the number to look up, given the barcode type and whether its check digit is ignored.
 * SenhaConfere compares a typed admin password with the expected one. Each case struct feeds a
 * parameterized test, and its PrintTo names the case in failure output.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "kiosk/NumeroTicket.h"
#include "kiosk/SenhaAdm.h"

namespace {

struct TicketCase {
  const char* lido;
  const char* tipo;
  bool ignorarDV;
  const char* consultado;
};

// Gives each instance a readable description, so a failure names the type, the check-digit setting
// and the read text instead of raw bytes.
void PrintTo(const TicketCase& c, std::ostream* os) {
  *os << c.tipo << (c.ignorarDV ? " ignoring" : " keeping") << " the check digit, read \"" << c.lido << '"';
}

class NumeroTicketTest : public testing::TestWithParam<TicketCase> {};

TEST_P(NumeroTicketTest, IsLookedUpAsTheBarcodeSettingsSay) {
  const TicketCase& c = GetParam();
  EXPECT_EQ(NumeroTicketParaConsulta(c.lido, c.tipo, c.ignorarDV), QString(c.consultado));
}

// Only a 13-character read of type exactly "EAN13" with the flag set loses its last digit. Reads
// of 12 or 14 digits, a lowercased type, another type, the flag cleared, and an empty read all
// come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Reads, NumeroTicketTest,
    testing::Values(TicketCase{"2501011200004", "EAN13", true, "250101120000"},     // the check digit goes
                    TicketCase{"250101120000", "EAN13", true, "250101120000"},      // 12 digits stay
                    TicketCase{"25010112000049", "EAN13", true, "25010112000049"},  // 14 digits stay
                    TicketCase{"2501011200004", "EAN13", false, "2501011200004"},   // check digit kept
                    TicketCase{"2501011200004", "ean13", true, "2501011200004"},    // the type is compared exactly
                    TicketCase{"2501011200004", "CODE25", true, "2501011200004"}, TicketCase{"", "EAN13", true, ""}));

struct SenhaCase {
  const char* digitada;
  const char* esperada;
  bool confere;
};

void PrintTo(const SenhaCase& c, std::ostream* os) { *os << '"' << c.digitada << "\" against \"" << c.esperada << '"'; }

class SenhaAdmTest : public testing::TestWithParam<SenhaCase> {};

TEST_P(SenhaAdmTest, MatchesOnlyTheWholePassword) {
  const SenhaCase& c = GetParam();
  // fromUtf8 is needed so "ação" is compared as characters rather than as bytes in the local
  // encoding.
  EXPECT_EQ(SenhaConfere(QString::fromUtf8(c.digitada), QString::fromUtf8(c.esperada)), c.confere);
}

// Only an exact, case-sensitive match passes. A prefix, an extra character, upper case, an empty
// entry and an unaccented spelling are all refused.
INSTANTIATE_TEST_SUITE_P(Passwords, SenhaAdmTest,
                         testing::Values(SenhaCase{"s3nha", "s3nha", true}, SenhaCase{"s3nh", "s3nha", false},
                                         SenhaCase{"s3nhaa", "s3nha", false}, SenhaCase{"S3NHA", "s3nha", false},
                                         SenhaCase{"", "s3nha", false}, SenhaCase{"ação", "ação", true},
                                         SenhaCase{"acao", "ação", false}));

}  // namespace
