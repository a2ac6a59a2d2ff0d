#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/// The display command's data: 32 bytes, the upper line in the first 16 and the lower line in the
/// next 16, one byte per character in Windows-1252, zero bytes after the text.
namespace almitec {

/// The 32 data bytes that show `texto`: a text that is empty after trimming blanks and control
/// characters shows "ERRO: SEM MSG"; the text (untrimmed) is cut to its first 32 characters.
QByteArray DisplayDados(const QString& texto);
/// The whole display frame: 55 AA 05 20 and the 32 data bytes.
QByteArray EncodeDisplay(const QString& texto);

/// The two lines a display frame shows (the board simulator's view): each line is its 16 bytes
/// decoded from Windows-1252, up to its first zero byte.
struct TAlmitecDisplayLinhas {
  QString superior;
  QString inferior;
  bool operator==(const TAlmitecDisplayLinhas&) const = default;
};
/// Reads 32 display data bytes; raises EAlmitecFrameError for another length.
TAlmitecDisplayLinhas DecodeDisplay(QByteArrayView dados);

/// One byte per character in Windows-1252; a character it cannot carry becomes "?".
QByteArray ParaWindows1252(const QString& texto);
/// The characters of Windows-1252 bytes (bytes without a character become U+FFFD).
QString DeWindows1252(QByteArrayView bytes);

}  // namespace almitec
