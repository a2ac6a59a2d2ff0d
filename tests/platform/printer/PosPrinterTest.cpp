/*
 * Drives TPosPrinter, which turns tagged receipt text into output on a port path, a terminal
 * device or an in-memory TPosMemoria, and checks the bytes that arrive there. Each test sets the
 * model, the port or device and the column count, calls Ativar, then prints with Imprimir,
 * PularLinhas, CortarPapel and AbrirGaveta. Output before Ativar raises, and changing the port,
 * model or device of an active printer deactivates it. The text model writes the laid-out plain
 * receipt, the ESC/POS model writes its command bytes, and both append to what the port already
 * holds. Failures come back as Exception, whose message RaisedMessage captures so it can be
 * compared.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "platform/Exception.h"
#include "platform/printer/PosMemoria.h"
#include "platform/printer/PosPrinter.h"

namespace {

// Gives an empty array when the file cannot be opened, so a missing port reads the same as an
// empty one; tests that need the difference check emptiness or existence themselves.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Writes the bytes as space-separated hex, so a failed expectation below shows which byte differs
// instead of unprintable characters.
std::string Hex(const QByteArray& b) { return b.toHex(' ').toStdString(); }

// The message of the Exception `action` raises, or empty when it raises none.
template <typename F>
QString RaisedMessage(F action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// Every test gets a fresh temporary folder for its port files, removed with the fixture, and a
// printer built with its defaults.
class PosPrinterTest : public testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  TPosPrinter printer_;
};

// The other tests rely on these defaults when they leave the model or the columns unset: text
// model and 48 columns.
TEST_F(PosPrinterTest, CreatedInactiveAsTextModelWithFortyEightColumns) {
  EXPECT_FALSE(printer_.Ativo());
  EXPECT_EQ(printer_.Modelo(), TPosPrinterModelo::ppTexto);
  EXPECT_EQ(printer_.ColunasFonteNormal(), 48);
  EXPECT_TRUE(printer_.Porta().isEmpty());
}

TEST_F(PosPrinterTest, EscPosModel_AppendsTheBytesOfEachOperationToThePort) {
  // The port already holds "old" before activation, and the expected bytes keep it in front, which
  // shows that activation appends to the file rather than truncating it.
  const QString port = Path("lp0");
  {
    QFile f(port);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  printer_.SetModelo(TPosPrinterModelo::ppEscPosEpson);
  printer_.SetPorta(port);
  printer_.SetColunasFonteNormal(4);
  printer_.Ativar();
  ASSERT_TRUE(printer_.Ativo());

  // Two copies are asked for, so the bytes of this call appear twice in the expected output; with
  // four columns, the single line is four bytes wide.
  printer_.Imprimir("</ce>Olá</lf></Linha_Simples>", false, true, true, 2);
  printer_.PularLinhas(3);
  printer_.CortarPapel(true);
  printer_.AbrirGaveta(1);
  printer_.AbrirGaveta(2);
  printer_.CortarPapel();
  // The true second argument adds one more line feed after the text: here "x" is followed by 0A,
  // while a plain Imprimir("x") in the model-change test ends right after the text.
  printer_.Imprimir("x", true);

  const QByteArray copy = QByteArray::fromHex("1B7402 1B6101 4F6CA0 0A 2D2D2D2D 0A");
  const QByteArray expected = "old" + copy + copy +
                              QByteArray::fromHex("0A0A0A 1D564200 1B700032C8 1B700132C8 1D564100") +
                              QByteArray::fromHex("1B7402 78 0A");
  EXPECT_EQ(Hex(ReadAll(port)), Hex(expected));
}

TEST_F(PosPrinterTest, TextModel_AppendsThePlainReceiptToTheLogFile) {
  // The text model is the default, so nothing sets it here. The port sits in a subfolder that is
  // created first, because opening does not create missing folders, as the unopenable-port cases
  // show.
  ASSERT_TRUE(QDir(dir_.path()).mkpath("log"));
  const QString port = Path("log/log_impressora.txt");
  printer_.SetPorta(port);
  printer_.SetColunasFonteNormal(14);
  printer_.Ativar();

  // Worked at 14 columns: "Recibo" has 6 characters, so centring puts (14-6)/2 = 4 spaces before
  // it. "Fim" right-aligned gets 14-3 = 11. The EAN-13 data 123 is padded to twelve digits and its
  // check digit 6 is appended.
  printer_.Imprimir("</zera></ce>Recibo</lf><ean13>123</ean13></Linha_Simples></corte_parcial>");
  printer_.AbrirGaveta(1);  // no drawer, no cut mark in a text file
  printer_.CortarPapel(true);
  // The "\n" after "Fim\n" comes from the true second argument, and the final "\n\n" comes from
  // PularLinhas(2).
  printer_.Imprimir("</ad>Fim", true);
  printer_.PularLinhas(2);

  EXPECT_EQ(QString::fromUtf8(ReadAll(port)).toStdString(),
            "    Recibo\n"
            "0000000001236\n"
            "--------------\n"
            "           Fim\n"
            "\n"
            "\n\n");
}

TEST_F(PosPrinterTest, DevicePort_TakesTheBytesAsAStream) {
  int master = -1, slave = -1;
  char name[256] = {};
  // A pseudo-terminal stands in for a device port: the printer writes to the slave path and the
  // test reads from the master end.
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);  // the bytes must reach the other end untouched (no LF to CR LF)
  tcsetattr(slave, TCSANOW, &raw);

  printer_.SetModelo(TPosPrinterModelo::ppEscPosEpson);
  printer_.SetPorta(QString::fromLocal8Bit(name));
  printer_.Ativar();
  printer_.Imprimir("</ce>A</lf>");
  printer_.AbrirGaveta();
  // Desativar runs before reading, so by then everything the printer sent has been handed to the
  // terminal.
  printer_.Desativar();

  const QByteArray expected = QByteArray::fromHex("1B7402 1B6101 41 0A 1B700032C8");
  // The terminal hands the bytes over in as many reads as it likes: gather them until all came or
  // nothing more arrives.
  QByteArray received;
  pollfd leitura{master, POLLIN, 0};
  // Each poll waits at most 2 s. The loop ends once the expected count has arrived, when a wait
  // times out, or on a failed read.
  while (received.size() < expected.size() && poll(&leitura, 1, 2000) > 0) {
    char parte[64];
    const ssize_t n = read(master, parte, sizeof parte);
    if (n <= 0) break;
    received.append(parte, n);
  }
  close(slave);
  close(master);
  EXPECT_EQ(Hex(received), Hex(expected));
}

TEST_F(PosPrinterTest, Copies_ZeroPrintsNothing) {
  const QString port = Path("copies.txt");
  printer_.SetPorta(port);
  printer_.Ativar();
  // Zero copies writes nothing, not even a line end; three copies repeat the whole rendered text,
  // its line end included.
  printer_.Imprimir("a", false, true, true, 0);
  printer_.Imprimir("b", false, true, true, 3);
  EXPECT_EQ(ReadAll(port), QByteArray("b\nb\nb\n"));
}

TEST_F(PosPrinterTest, PortThatCannotBeOpened_RaisesAndStaysInactive) {
  struct Case {
    QString port;
    QString message;  // the start of the message
  };
  // A port made only of blanks counts as not given. A path in a missing folder, a directory and a
  // missing device all fail to open, and the message continues after the colon with the system's
  // reason, which is why only its start is compared.
  const Case cases[] = {
      {"", "Porta da impressora não informada."},
      {"  ", "Porta da impressora não informada."},
      {Path("no-such-folder/lp0"),
       "Não foi possível abrir a porta da impressora \"" + Path("no-such-folder/lp0") + "\": "},
      {dir_.path(), "Não foi possível abrir a porta da impressora \"" + dir_.path() + "\": "},
      {"/dev/zelvor-no-such-printer", "Não foi possível abrir a porta da impressora \"/dev/zelvor-no-such-printer\": "},
  };
  for (const Case& c : cases) {
    printer_.SetPorta(c.port);
    // Each case runs under both models, so opening fails the same way whatever bytes the model
    // would write.
    for (auto modelo : {TPosPrinterModelo::ppTexto, TPosPrinterModelo::ppEscPosEpson}) {
      printer_.SetModelo(modelo);
      const QString message = RaisedMessage([&] { printer_.Ativar(); });
      EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
      EXPECT_FALSE(printer_.Ativo()) << c.port.toStdString();
    }
  }
  // Trying to open the device path must not leave a regular file there.
  EXPECT_FALSE(QFileInfo::exists("/dev/zelvor-no-such-printer")) << "a missing device is not created as a file";
}

TEST_F(PosPrinterTest, PortThatRefusesTheBytes_RaisesWithThePortsName) {
  // On Linux, /dev/full opens but fails every write, so activation succeeds and only the output
  // raises.
  if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  printer_.SetModelo(TPosPrinterModelo::ppEscPosEpson);
  printer_.SetPorta("/dev/full");
  printer_.Ativar();
  EXPECT_TRUE(
      RaisedMessage([&] { printer_.Imprimir("x"); }).startsWith("Erro ao enviar dados à impressora \"/dev/full\": "));
  EXPECT_TRUE(RaisedMessage([&] { printer_.AbrirGaveta(); }).startsWith("Erro ao enviar dados à impressora"));
}

TEST_F(PosPrinterTest, Inactive_EveryOutputRaisesAndWritesNothing) {
  const QString port = Path("inactive.bin");
  printer_.SetModelo(TPosPrinterModelo::ppEscPosEpson);
  printer_.SetPorta(port);
  // Covers every output operation; none of them may open the port on its own.
  const std::function<void()> actions[] = {[&] { printer_.Imprimir("x"); }, [&] { printer_.PularLinhas(1); },
                                           [&] { printer_.CortarPapel(true); }, [&] { printer_.AbrirGaveta(1); }};
  for (const auto& action : actions) EXPECT_EQ(RaisedMessage(action), "Impressora não está ativa.");
  // SetPorta alone does not touch the path; the file only comes into being when Ativar opens it.
  EXPECT_FALSE(QFileInfo::exists(port));
}

TEST_F(PosPrinterTest, ActivateAndDeactivate_AreIdempotentAndReopenThePort) {
  const QString port = Path("a.txt");
  printer_.SetPorta(port);
  printer_.Desativar();  // inactive: nothing to do
  printer_.Ativar();
  // Repeated Ativar and Desativar calls are accepted without raising.
  printer_.Ativar();
  EXPECT_TRUE(printer_.Ativo());
  printer_.Imprimir("1");
  printer_.Desativar();
  printer_.Desativar();
  EXPECT_FALSE(printer_.Ativo());
  EXPECT_EQ(RaisedMessage([&] { printer_.Imprimir("lost"); }), "Impressora não está ativa.");
  printer_.Ativar();  // as the kiosk's terminal check does: deactivate, activate again
  printer_.Imprimir("2");
  // The port is opened for appending each time, so the text printed before the reopen survives:
  // "1\n" then "2\n".
  EXPECT_EQ(ReadAll(port), QByteArray("1\n2\n"));
}

TEST_F(PosPrinterTest, ChangingPortOrModelWhileActive_Deactivates) {
  printer_.SetPorta(Path("a.txt"));
  printer_.Ativar();
  printer_.SetPorta(Path("a.txt"));
  EXPECT_TRUE(printer_.Ativo()) << "the same port changes nothing";
  printer_.SetPorta(Path("b.txt"));
  EXPECT_FALSE(printer_.Ativo());
  printer_.Ativar();
  printer_.SetModelo(TPosPrinterModelo::ppEscPosEpson);
  EXPECT_FALSE(printer_.Ativo());
  printer_.Ativar();
  printer_.Imprimir("x");
  // Only "x" reaches b.txt, with nothing after it because the line-feed argument was not passed.
  EXPECT_EQ(Hex(ReadAll(Path("b.txt"))), Hex(QByteArray::fromHex("1B7402 78")));
  // a.txt may exist, since Ativar opened it, but nothing was printed while it was the port.
  EXPECT_FALSE(QFileInfo::exists(Path("a.txt")) && !ReadAll(Path("a.txt")).isEmpty());
}

TEST_F(PosPrinterTest, InvalidDrawerAndColumns_Raise) {
  printer_.SetPorta(Path("g.bin"));
  printer_.Ativar();
  // Drawers 1 and 2 are accepted elsewhere in these tests, while 3 raises. Zero columns also
  // raises and leaves the earlier value of 48.
  EXPECT_EQ(RaisedMessage([&] { printer_.AbrirGaveta(3); }), "Gaveta inválida: 3");
  EXPECT_EQ(RaisedMessage([&] { printer_.SetColunasFonteNormal(0); }), "Número de colunas da impressora inválido: 0");
  EXPECT_EQ(printer_.ColunasFonteNormal(), 48);
}

// The same receipt, printed on a port and on a memory device, gives the same bytes in every model.
TEST_F(PosPrinterTest, MemoryDevice_GetsTheBytesAPortGets) {
  const QString receipt = "</zera></ce>Recibo</lf><ean13>123</ean13></Linha_Simples></corte_parcial>Olá";
  auto printAll = [&](TPosPrinter& printer) {
    printer.Ativar();
    printer.Imprimir(receipt, true, true, true, 2);
    printer.PularLinhas(2);
    printer.CortarPapel(true);
    printer.AbrirGaveta(2);
    printer.Desativar();
  };
  for (auto modelo : {TPosPrinterModelo::ppTexto, TPosPrinterModelo::ppEscPosEpson}) {
    // The file name includes the model's number, so the two models write to separate files.
    const QString port = Path(QStringLiteral("port-%1").arg(static_cast<int>(modelo)));
    TPosPrinter onPort;
    onPort.SetModelo(modelo);
    onPort.SetPorta(port);
    printAll(onPort);

    // The test keeps its own shared pointer so it can read the stored bytes after the printer is
    // done with the device.
    auto memoria = std::make_shared<TPosMemoria>();
    TPosPrinter inMemory;
    inMemory.SetModelo(modelo);
    inMemory.SetDispositivo(memoria);
    printAll(inMemory);

    // Guards the comparison below, since two empty results would otherwise compare equal.
    ASSERT_FALSE(ReadAll(port).isEmpty());
    EXPECT_EQ(Hex(memoria->Bytes()), Hex(ReadAll(port))) << PosPrinterNomeDoModelo(modelo).toStdString();
  }
}

TEST_F(PosPrinterTest, MemoryDevice_TextModelReadsAsThePlainReceipt) {
  auto memoria = std::make_shared<TPosMemoria>();
  printer_.SetDispositivo(memoria);
  printer_.SetColunasFonteNormal(10);
  // A memory device reports "memória" as its port. It is not opened until Ativar, so printing
  // before that raises.
  EXPECT_EQ(printer_.Porta(), "memória");
  EXPECT_EQ(RaisedMessage([&] { printer_.Imprimir("x"); }), "Impressora não está ativa.");
  printer_.Ativar();
  EXPECT_TRUE(memoria->Aberto());
  // Worked at 10 columns: "Pago" is centred with (10-4)/2 = 3 spaces, and "1,00" is right-aligned
  // with 10-4 = 6.
  printer_.Imprimir("</ce>Pago</lf></ad>1,00");
  EXPECT_EQ(memoria->Texto().toStdString(), "   Pago\n      1,00\n");
  // Limpar empties what the device held, so only the next print is read back.
  memoria->Limpar();
  printer_.Imprimir("b");
  EXPECT_EQ(memoria->Texto(), "b\n");
}

TEST_F(PosPrinterTest, MemoryDeviceThatRefuses_RaisesWithItsNameUntilItAcceptsAgain) {
  auto memoria = std::make_shared<TPosMemoria>("bobina");
  printer_.SetModelo(TPosPrinterModelo::ppEscPosEpson);
  printer_.SetDispositivo(memoria);
  printer_.Ativar();
  // While the device refuses, each write raises with the name given at construction and the reason
  // passed here, and nothing is stored.
  memoria->Recusar("sem papel");
  EXPECT_EQ(RaisedMessage([&] { printer_.Imprimir("x"); }), "Erro ao enviar dados à impressora \"bobina\": sem papel");
  EXPECT_EQ(RaisedMessage([&] { printer_.CortarPapel(); }), "Erro ao enviar dados à impressora \"bobina\": sem papel");
  EXPECT_TRUE(memoria->Bytes().isEmpty());
  // Once the refusal is lifted, the same print goes through and its bytes are the only ones kept.
  memoria->Recusar("");
  printer_.Imprimir("x");
  EXPECT_EQ(Hex(memoria->Bytes()), Hex(QByteArray::fromHex("1B7402 78")));
}

TEST_F(PosPrinterTest, ChangingTheDevice_DeactivatesAndPrintsOnlyOnTheNewOne) {
  auto first = std::make_shared<TPosMemoria>();
  printer_.SetDispositivo(first);
  printer_.Ativar();
  printer_.SetDispositivo(first);
  EXPECT_TRUE(printer_.Ativo()) << "the same device changes nothing";

  // Switching to a port closes the memory device, and Porta then reports the path.
  printer_.SetPorta(Path("port.txt"));
  EXPECT_FALSE(printer_.Ativo());
  EXPECT_FALSE(first->Aberto()) << "the old device is closed";
  EXPECT_EQ(printer_.Porta(), Path("port.txt"));
  printer_.Ativar();
  printer_.Imprimir("on port");

  auto second = std::make_shared<TPosMemoria>();
  printer_.SetDispositivo(second);
  EXPECT_FALSE(printer_.Ativo());
  printer_.Ativar();
  printer_.Imprimir("in memory");
  EXPECT_TRUE(first->Bytes().isEmpty());
  EXPECT_EQ(second->Texto(), "in memory\n");
  EXPECT_EQ(ReadAll(Path("port.txt")), QByteArray("on port\n"));

  // A null device also leaves no port from before, so activation finds nothing to open.
  printer_.SetDispositivo(nullptr);
  EXPECT_EQ(RaisedMessage([&] { printer_.Ativar(); }), "Porta da impressora não informada.");
}

TEST(PosPrinterModelo, NamesAreComparedExactly) {
  const struct {
    const char* name;
    TPosPrinterModelo modelo;
  } cases[] = {
      {"ppTexto", TPosPrinterModelo::ppTexto},
      {"ppEscPosEpson", TPosPrinterModelo::ppEscPosEpson},
      {"ppEscBematech", TPosPrinterModelo::ppEscBematech},
      {"ppEscDatecs", TPosPrinterModelo::ppEscDatecs},
      {"ppExterno", TPosPrinterModelo::ppExterno},
      {"ppescposepson", TPosPrinterModelo::ppTexto},
      {"ppEscPosEpson ", TPosPrinterModelo::ppTexto},
      {"", TPosPrinterModelo::ppTexto},
  };
  // Matching is exact: names that differ only in letter case or by a trailing blank, and the empty
  // name, all fall back to ppTexto.
  for (const auto& c : cases) EXPECT_EQ(PosPrinterModeloDoNome(c.name), c.modelo) << c.name;
  // Every value from 0 to 12, cast to the enum, converts to its name and back to itself.
  for (int i = 0; i <= 12; ++i) {
    const auto modelo = static_cast<TPosPrinterModelo>(i);
    EXPECT_EQ(PosPrinterModeloDoNome(PosPrinterNomeDoModelo(modelo)), modelo) << i;
  }
}

}  // namespace
