/*
 * Checks the bytes that the Almitec display encoding gives every totem text: 32 data bytes, the
 * upper line's 16 and then the lower line's 16, with unused places zero-filled. The same bytes
 * must follow the frame header in EncodeDisplay's output. Each DisplayCase spells its two lines as
 * exact 16-character strings with '~' for a zero byte, and Esperado turns them into the expected
 * bytes. The plain tests check the Windows-1252 conversion and that DecodeDisplay turns the 32
 * bytes back into two lines.
 */
#include <gtest/gtest.h>

#include "server/equipment/almitec/AlmitecDisplay.h"
#include "server/equipment/almitec/AlmitecFrame.h"
#include "server/equipment/almitec/AlmitecTextos.h"

namespace almitec {
namespace {

// The 32 data bytes written out: the upper line's 16 bytes, then the lower line's, zeros shown as "~".
struct DisplayCase {
  const char* texto;
  const char* superior;  // 16 characters
  const char* inferior;  // 16 characters
};

QByteArray Esperado(const DisplayCase& c) {
  QByteArray b = QByteArray(c.superior) + QByteArray(c.inferior);
  // A zero byte would end these C strings early, so '~' marks each one in the table and is swapped
  // for NUL here; no text in the table contains '~'.
  b.replace('~', '\0');
  return b;
}

class AlmitecDisplayLayout : public testing::TestWithParam<DisplayCase> {};

TEST_P(AlmitecDisplayLayout, EveryTotemText_ByteExact) {
  const DisplayCase& c = GetParam();
  // Guards the table itself: a line of any other length would give Esperado the wrong size, and
  // the comparison would fail for the wrong reason.
  ASSERT_EQ(qstrlen(c.superior), 16u);
  ASSERT_EQ(qstrlen(c.inferior), 16u);
  const QByteArray dados = DisplayDados(QString(c.texto));
  EXPECT_EQ(dados, Esperado(c)) << c.texto;
  // The frame is the fixed header bytes followed by exactly the data bytes checked above.
  EXPECT_EQ(EncodeDisplay(QString(c.texto)), QByteArray::fromHex("55AA0520") + Esperado(c));
}

namespace t = textos;
// The last cases show the edges: blank text, including tabs and line breaks, gives the no-message
// text; text past 32 characters is cut; a non-blank text keeps its spaces and is followed by
// zeros.
INSTANTIATE_TEST_SUITE_P(Texts, AlmitecDisplayLayout,
                         testing::Values(
                             // Board.
                             DisplayCase{t::kAcessoLiberado, "ACESSO LIBERADO~", "~~~~~~~~~~~~~~~~"},
                             DisplayCase{t::kSemMensagem, "ERRO: SEM MSG~~~", "~~~~~~~~~~~~~~~~"},
                             // Entry totem.
                             DisplayCase{t::kBoasVindas, " SEJA BEM VINDO ", " APERTE O BOTAO "},
                             DisplayCase{t::kRetireTicket, "RETIRE 0 TICKET~", "~~~~~~~~~~~~~~~~"},
                             DisplayCase{t::kImprimindoTicket, "AGUARDE IMPRIMIN", "DO TICKET~~~~~~~"},
                             DisplayCase{t::kSemImpressora, " SEM IMPRESSORA ", "  CONFIGURADA   "},
                             DisplayCase{t::kErroGerarTicket, " ERRO AO GERAR  ", "   TICKET     ~~"},
                             DisplayCase{t::kCartaoInvalido, "CARTAO INVALIDO~", "~~~~~~~~~~~~~~~~"},
                             // Exit totem.
                             DisplayCase{t::kAproximeTicket, "APROX. O TICKET ", "   DO LEITOR    "},
                             DisplayCase{t::kErroInternalExecute, "ERRO: InternalEx", "ecute~~~~~~~~~~~"},
                             DisplayCase{t::kValidandoCartao, "   AGUARDA...   ", "VALIDANDO CARTAO"},
                             DisplayCase{t::kValidandoTicket, "   AGUARDA...   ", "VALIDANDO TICKET"},
                             DisplayCase{t::kValideCartao, "Valide o cart\xE3o~", "~~~~~~~~~~~~~~~~"},
                             DisplayCase{t::kCartaoSemEntrada, "CARTAO SEM ENTRA", "DA~~~~~~~~~~~~~~"},
                             DisplayCase{t::kValideTicket, "Valide o ticket~", "~~~~~~~~~~~~~~~~"},
                             DisplayCase{t::kTicketInvalido, "TICKET INVALIDO~", "~~~~~~~~~~~~~~~~"},
                             DisplayCase{t::kSaidaLiberada, " SAIDA LIBERADA ", "  VOLTE SEMPRE  "},
                             DisplayCase{t::kErroValidarRotativo, "ERRO: validarRot", "ativo~~~~~~~~~~~"},
                             DisplayCase{t::kCartaoCredInativo, "CARTAO CRED. INA", "TIVO~~~~~~~~~~~~"},
                             DisplayCase{t::kSemEntrada, "SEM ENTRADA~~~~~", "~~~~~~~~~~~~~~~~"},
                             DisplayCase{t::kSemCredito, "SEM CREDITO~~~~~", "~~~~~~~~~~~~~~~~"},
                             // Edge cases of the layout itself.
                             DisplayCase{"", "ERRO: SEM MSG~~~", "~~~~~~~~~~~~~~~~"},
                             DisplayCase{"   ", "ERRO: SEM MSG~~~", "~~~~~~~~~~~~~~~~"},
                             DisplayCase{" \t\r\n", "ERRO: SEM MSG~~~", "~~~~~~~~~~~~~~~~"},
                             DisplayCase{"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "0123456789ABCDEF",
                                         "GHIJKLMNOPQRSTUV"},
                             DisplayCase{"  x  ", "  x  ~~~~~~~~~~~", "~~~~~~~~~~~~~~~~"}));

TEST(AlmitecDisplay, ExitTotemTextsAreSingleByteWindows1252) {
  EXPECT_EQ(ParaWindows1252(QString(textos::kValideCartao)), QByteArray("Valide o cart\xE3o"));
  // The euro sign and S-caron have single-byte places in Windows-1252 (0x80 and 0x8A); the CJK
  // character has none and becomes '?'.
  EXPECT_EQ(ParaWindows1252(QString::fromUtf8("\u20AC\u0160\u4E2D")), QByteArray("\x80\x8A?"));
  EXPECT_EQ(DeWindows1252(QByteArray("\x80\xE3")), QString::fromUtf8("\u20AC\u00E3"));
}

TEST(AlmitecDisplay, DecodeDisplay_GivesTheTwoLines) {
  // Trailing zero bytes are dropped on decode, so an all-zero lower line comes back as an empty
  // QString.
  const auto linhas = DecodeDisplay(DisplayDados(QString(textos::kValideCartao)));
  EXPECT_EQ(linhas.superior, QString::fromUtf8("Valide o cartão"));
  EXPECT_EQ(linhas.inferior, QString());
  // Leading and trailing spaces survive the round trip; only zero bytes are removed.
  EXPECT_EQ(DecodeDisplay(DisplayDados(QString(textos::kSaidaLiberada))),
            (TAlmitecDisplayLinhas{" SAIDA LIBERADA ", "  VOLTE SEMPRE  "}));
  // Data of 31 bytes, one short of the two lines, is rejected with EAlmitecFrameError.
  EXPECT_THROW(DecodeDisplay(QByteArray(31, 'x')), EAlmitecFrameError);
}

}  // namespace
}  // namespace almitec
