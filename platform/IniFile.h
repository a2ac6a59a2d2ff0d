#pragma once

#include <QString>
#include <QStringList>

/// An INI file kept line by line: reading and writing a key leaves every other line as it was.
/// Sections and keys are compared without regard to case; values are kept verbatim.
class TIniFile {
 public:
  /// Reads the file; a missing file reads as empty. Throws Exception when it exists but cannot be read.
  explicit TIniFile(QString fileName);

  /// The value, or `fallback` when the key is missing.
  QString ReadString(const QString& section, const QString& key, const QString& fallback = QString()) const;
  bool HasKey(const QString& section, const QString& key) const;
  /// Sets the key, adding the section and key at the end when they are missing.
  void WriteString(const QString& section, const QString& key, const QString& value);
  /// Writes the file atomically (temporary file, rename), with the given permissions when it is new.
  /// Skips the write when nothing changed. Throws Exception on failure.
  void UpdateFile(bool ownerOnly = false);
  bool Modified() const { return modified_; }

 private:
  int FindSection(const QString& section) const;
  int FindKey(int sectionLine, const QString& key) const;

  QString fileName_;
  QStringList lines_;
  bool modified_ = false;
  bool endsWithNewline_ = true;
};
