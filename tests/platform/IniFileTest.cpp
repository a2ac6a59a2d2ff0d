/*
 * Checks that TIniFile gives the fallback for a missing file, writes nothing until a value has
 * changed, and matches section and key names without regard to case.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/IniFile.h"

namespace {

TEST(IniFile, MissingFileReadsEmptyAndUnchangedFileIsNotRewritten) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/a.ini";
  TIniFile missing(path);
  EXPECT_EQ(missing.ReadString("S", "k", "fallback"), "fallback");
  missing.UpdateFile();
  EXPECT_FALSE(QFileInfo::exists(path)) << "nothing changed, nothing written";

  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("[S]\r\nk=v\r\n");
  f.close();
  const QDateTime before = QFileInfo(path).lastModified();
  TIniFile ini(path);
  // "s"/"K" finds the existing [S] k entry despite the case, and the same value leaves the file
  // unmodified.
  ini.WriteString("s", "K", "v");
  EXPECT_FALSE(ini.Modified()) << "writing the same value changes nothing";
  ini.WriteString("S", "new", "1");
  ini.WriteString("T", "x", "2");
  ini.UpdateFile();
  f.open(QIODevice::ReadOnly);
  // The rewrite uses "\n" line endings, appends the new key after the existing ones in [S], and
  // puts a blank line before each further section.
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "[S]\nk=v\nnew=1\n\n[T]\nx=2\n");
  (void)before;
}

}  // namespace
