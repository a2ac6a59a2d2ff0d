#pragma once

#include <QString>

/// Reads INI keys, writing the default back when a key is missing or empty. Needs no instance.
class TBRX_FuncoesINI {
 public:
  /// The key's value; when missing or empty, writes `defaultValue` into the file and returns it.
  /// Throws when the file exists but cannot be read; a failed write-back is silent.
  static QString LerIni(const QString& fileName, const QString& section, const QString& key,
                        const QString& defaultValue);
  /// Writes the key and saves the file at once; failures are silent. A new file is created readable
  /// by its owner only, since the settings files hold passwords.
  static void GravarIni(const QString& fileName, const QString& section, const QString& key, const QString& value);
};
