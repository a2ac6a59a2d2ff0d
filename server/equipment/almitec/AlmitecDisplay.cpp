/*
 * Turns text into the 32 data bytes of the Almitec display command and back again. Encoding maps
 * each character to one Windows-1252 byte through ByteDe, pads the rest with zeros and wraps the
 * bytes in a display frame with EncodeFrame. Decoding splits the 32 bytes into two 16-byte lines,
 * cuts each line at its first zero byte and maps the bytes back through the same 0x80..0x9F table.
 */
#include "server/equipment/almitec/AlmitecDisplay.h"

#include <array>

#include "server/equipment/almitec/AlmitecFrame.h"
#include "server/equipment/almitec/AlmitecTextos.h"

namespace almitec {

namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; five of those bytes carry no character.
constexpr std::array<char16_t, 32> kFaixa80{0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                            0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

char ByteDe(QChar c) {
  const char16_t u = c.unicode();
  // ASCII and 0xA0..0xFF have the same code in Latin-1 and Windows-1252, so the code unit itself
  // is the byte.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (std::size_t i = 0; i < kFaixa80.size(); ++i) {
    // Returns the table index plus 0x80. U+FFFD entries are excluded, so a replacement character
    // in the text becomes '?' and never lands on a slot without a character.
    if (kFaixa80[i] == u && u != 0xFFFD) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Delphi's Trim: blanks and control characters (everything up to the blank) at both ends.
bool VazioAposTrim(const QString& texto) {
  for (const QChar c : texto) {
    if (c.unicode() > 0x20) return false;
  }
  return true;
}
}  // namespace

QByteArray ParaWindows1252(const QString& texto) {
  QByteArray bytes;
  bytes.reserve(texto.size());
  for (const QChar c : texto) bytes.append(ByteDe(c));
  return bytes;
}

QString DeWindows1252(QByteArrayView bytes) {
  QString texto;
  texto.reserve(bytes.size());
  for (const char b : bytes) {
    const auto u = static_cast<quint8>(b);
    texto.append(u >= 0x80 && u <= 0x9F ? QChar(kFaixa80[u - 0x80]) : QChar(u));
  }
  return texto;
}

QByteArray DisplayDados(const QString& texto) {
  // Emptiness is judged on the trimmed text, but the untrimmed text is what is shown: a
  // 40-character text keeps its first 32 characters, leading blanks included.
  const QString mostrado = VazioAposTrim(texto) ? QString(textos::kSemMensagem) : texto.left(kDisplayDataSize);
  QByteArray dados(kDisplayDataSize, '\0');
  const QByteArray bytes = ParaWindows1252(mostrado);
  // Each character gives exactly one byte, so at most 32 bytes are copied and every byte after the
  // text stays zero.
  std::copy(bytes.begin(), bytes.end(), dados.begin());
  return dados;
}

QByteArray EncodeDisplay(const QString& texto) { return EncodeFrame(Comando::Display, DisplayDados(texto)); }

TAlmitecDisplayLinhas DecodeDisplay(QByteArrayView dados) {
  if (dados.size() != kDisplayDataSize) {
    throw EAlmitecFrameError(QString("Almitec: comando de display com %1 bytes de dados (esperados %2)")
                                 .arg(dados.size())
                                 .arg(kDisplayDataSize));
  }
  const auto linha = [](QByteArrayView bytes) {
    const qsizetype fim = bytes.indexOf('\0');
    // A line with no zero byte is decoded from all 16 of its bytes.
    return DeWindows1252(fim < 0 ? bytes : bytes.first(fim));
  };
  return {linha(dados.first(kDisplayLineSize)), linha(dados.sliced(kDisplayLineSize))};
}

}  // namespace almitec
