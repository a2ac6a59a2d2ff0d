#pragma once

#include <sys/types.h>

#include <QString>

/// The service's system account and the files it may or may not write.
namespace ZVRServiceShell {

/// The service's system user and its group of the same name.
struct TConta {
  QString nome;
  uid_t uid = 0;
  gid_t gid = 0;
  bool usuarioCriado = false;  // made by this installation
  bool grupoCriado = false;
};

/// A name the account tools take safely: a lower-case letter or "_", then lower-case letters,
/// digits, "_" and "-", 32 characters at most.
bool NomeDeContaValido(const QString& nome);

/// The user and the group `nome`, each created as a system account when missing: the user with
/// that group, no home folder and no login shell. An existing user is taken as it is. Raises
/// Exception when a tool fails or the user is root.
TConta GarantirConta(const QString& nome);

/// Makes `pasta` (created when missing) and everything below it the service's own and nobody
/// else's: owner and group the service's, folders 0700, files without group and other
/// permissions. Symbolic links are not followed (they change owner, their targets stay). Raises
/// Exception when `pasta` is a symbolic link or a change fails.
void EntregarPasta(const QString& pasta, const TConta& conta);

/// Makes `caminho` not writable for the service: an owner that is the service user becomes root,
/// group and others lose write permission. Returns whether anything changed; raises Exception
/// when a change fails.
bool TirarEscrita(const QString& caminho, const TConta& conta);

/// The first folder on the way to the program `programa` that the service user cannot pass, or
/// the program when it cannot run it; empty when it can.
QString PrimeiroInalcancavel(const QString& programa, const TConta& conta);

}  // namespace ZVRServiceShell
