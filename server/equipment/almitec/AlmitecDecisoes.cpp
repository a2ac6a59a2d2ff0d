/*
 * Provides decision objects for Almitec totems that have no database decisions configured. Every
 * entry and exit question asked of them raises the same Exception, so a totem wired with them
 * takes its error path on its first decision instead of answering. The two factory functions each
 * hand out a new instance that the caller owns.
 */
#include "server/equipment/almitec/AlmitecDecisoes.h"

#include "platform/Exception.h"

namespace {

// [[noreturn]] lets each override below compile without a return statement, since the throw always
// leaves before a value is needed.
[[noreturn]] void SemBanco() { throw Exception("Totem Almitec sem decisões de acesso configuradas"); }

class TEntradaSemDecisoes final : public IZVRAlmitecEntradaDecisoes {
 public:
  std::unique_ptr<TZVRAlmitecEntradaRotativo> NovaEntradaRotativo(int) override { SemBanco(); }
  bool SmartcardAtivo(const QString&) override { SemBanco(); }
  std::optional<qint64> CredencialAtiva(const QString&) override { SemBanco(); }
  void RegistrarEntradaCredenciado(const QString&, qint64) override { SemBanco(); }
};

class TSaidaSemDecisoes final : public IZVRAlmitecSaidaDecisoes {
 public:
  TZVRAlmitecSituacaoSaida VerificarTicket(const QString&) override { SemBanco(); }
  TZVRAlmitecSituacaoSaida VerificarCartaoRotativo(const QString&) override { SemBanco(); }
  void RegistrarSaidaRotativo(const QString&) override { SemBanco(); }
  TZVRAlmitecCredencialSaida VerificarCredenciado(const QString&) override { SemBanco(); }
  void RegistrarSaidaCredenciado(const QString&, qint64) override { SemBanco(); }
};

}  // namespace

std::unique_ptr<IZVRAlmitecEntradaDecisoes> AlmitecEntradaSemDecisoes() {
  return std::make_unique<TEntradaSemDecisoes>();
}

std::unique_ptr<IZVRAlmitecSaidaDecisoes> AlmitecSaidaSemDecisoes() { return std::make_unique<TSaidaSemDecisoes>(); }
