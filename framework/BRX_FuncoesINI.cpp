#include "framework/BRX_FuncoesINI.h"

#include <mutex>

#include "platform/IniFile.h"

namespace {
// Reads and writes of the settings files are serialised within the process, so two threads never
// write one file at once and a reader never sees half a file.
std::recursive_mutex gIniMutex;
}  // namespace

QString TBRX_FuncoesINI::LerIni(const QString& fileName, const QString& section, const QString& key,
                                const QString& defaultValue) {
  std::lock_guard lock(gIniMutex);
  const TIniFile ini(fileName);
  const QString value = ini.ReadString(section, key, QString());
  if (!value.isEmpty()) return value;
  GravarIni(fileName, section, key, defaultValue);
  return defaultValue;
}

void TBRX_FuncoesINI::GravarIni(const QString& fileName, const QString& section, const QString& key,
                                const QString& value) {
  std::lock_guard lock(gIniMutex);
  try {
    TIniFile ini(fileName);
    ini.WriteString(section, key, value);
    ini.UpdateFile(/*ownerOnly=*/true);
  } catch (...) {
    // The caller still gets its default; the write is tried again at the next read.
  }
}
