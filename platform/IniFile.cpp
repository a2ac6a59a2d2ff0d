/*
 * Keeps an INI file as a list of lines, finds sections and keys by scanning in order, and rewrites
 * only the line being set, so comments, blank lines and order survive. The constructor strips CR
 * from each line, so the file is written back with LF only, and it remembers whether the text
 * ended with a newline. Lookups take the first matching section and the first matching key in it.
 * UpdateFile writes through QSaveFile only after a WriteString changed something.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Exception.h"

namespace {
// Text after ']' is ignored: "[ Geral ]x" gives the name "Geral".
bool IsSectionLine(const QString& line, QString* name = nullptr) {
  const QString t = line.trimmed();
  if (!t.startsWith('[')) return false;
  const int close = t.indexOf(']');
  if (close < 0) return false;
  if (name) *name = t.mid(1, close - 1).trimmed();
  return true;
}

bool KeyOf(const QString& line, QString* key) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(';') || t.startsWith('#')) return false;
  // An '=' at the start of the line means no key. Leading spaces before '=' leave an empty key,
  // which the next check rejects.
  const int eq = line.indexOf('=');
  if (eq <= 0) return false;
  *key = line.left(eq).trimmed();
  return !key->isEmpty();
}
}  // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {
  QFile file(fileName_);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(fileName_, file.errorString()));
  const QString text = QString::fromUtf8(file.readAll());
  if (text.isEmpty()) return;
  endsWithNewline_ = text.endsWith('\n');
  lines_ = text.split('\n');
  // split leaves an empty last item after a final '\n': "a\nb\n" gives a, b and an empty item.
  // Dropping it stops a blank line from growing on each save, since UpdateFile adds the newline
  // back.
  if (endsWithNewline_) lines_.removeLast();
  for (QString& l : lines_)
    if (l.endsWith('\r')) l.chop(1);
}

int TIniFile::FindSection(const QString& section) const {
  for (int i = 0; i < lines_.size(); ++i) {
    QString name;
    if (IsSectionLine(lines_[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

int TIniFile::FindKey(int sectionLine, const QString& key) const {
  // The scan stops at the next section header, so a key is found only inside its own section.
  for (int i = sectionLine + 1; i < lines_.size() && !IsSectionLine(lines_[i]); ++i) {
    QString k;
    if (KeyOf(lines_[i], &k) && k.compare(key, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
  const int s = FindSection(section);
  if (s < 0) return fallback;
  const int k = FindKey(s, key);
  if (k < 0) return fallback;
  const QString& line = lines_[k];
  // The value is everything after the first '=', trimmed: "k = a=b " reads as "a=b".
  return line.mid(line.indexOf('=') + 1).trimmed();
}

bool TIniFile::HasKey(const QString& section, const QString& key) const {
  const int s = FindSection(section);
  return s >= 0 && FindKey(s, key) >= 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  int s = FindSection(section);
  if (s < 0) {
    // A new section is set off by a blank line, unless the file is empty or already ends blank.
    if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_ << QString();
    lines_ << '[' + section + ']' << key + '=' + value;
    modified_ = true;
    return;
  }
  const int k = FindKey(s, key);
  if (k >= 0) {
    const QString& line = lines_[k];
    // The text up to and including '=' is kept as it is. "Port = COM1" set to COM2 becomes "Port
    // =COM2". An unchanged value leaves modified_ false, so no write follows.
    const QString updated = line.left(line.indexOf('=') + 1) + value;
    if (updated != line) {
      lines_[k] = updated;
      modified_ = true;
    }
    return;
  }
  // New key: after the section's last key line, before any blank lines that close the section.
  int insertAt = s + 1;
  // With a section at 0, a key at 1, a blank line at 2 and the next section at 3, insertAt ends at
  // 2.
  for (int i = s + 1; i < lines_.size() && !IsSectionLine(lines_[i]); ++i)
    if (!lines_[i].trimmed().isEmpty()) insertAt = i + 1;
  lines_.insert(insertAt, key + '=' + value);
  modified_ = true;
}

void TIniFile::UpdateFile(bool ownerOnly) {
  if (!modified_) return;
  const bool existed = QFileInfo::exists(fileName_);
  QSaveFile file(fileName_);
  if (!file.open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName_, file.errorString()));
  // ownerOnly takes effect only when the file is new.
  if (!existed && ownerOnly) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QString text = lines_.join('\n');
  // A new file always ends with a newline; an existing file keeps its own ending.
  if (endsWithNewline_ || !existed) text += '\n';
  file.write(text.toUtf8());
  if (!file.commit())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName_, file.errorString()));
  // Cleared only after a successful commit, so a failed write leaves the changes pending for
  // another UpdateFile.
  modified_ = false;
}
