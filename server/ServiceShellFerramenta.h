#pragma once

#include <QString>
#include <QStringList>

/// The system tools the installation calls (systemctl, groupadd, useradd).
namespace ZVRServiceShell {

/// The tool's full path, looked up in PATH and in the system folders (/usr/sbin, /sbin, ...);
/// empty when it is not installed.
QString AcharFerramenta(const QString& nome);
/// Runs the tool `nome` with `args` and waits for it. Raises Exception with the tool's output when
/// it is missing, fails or does not end within a minute.
void RodarFerramenta(const QString& nome, const QStringList& args);

}  // namespace ZVRServiceShell
