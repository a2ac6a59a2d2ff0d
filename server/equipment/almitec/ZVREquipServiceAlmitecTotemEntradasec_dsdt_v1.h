#pragma once

#include <memory>

#include "server/equipment/almitec/AlmitecDecisoes.h"
#include "server/equipment/almitec/ZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecSEC_DSDT_V1.h"

/// Worker of an Almitec entry totem. A pay-per-use driver presses the ticket button: the totem
/// records a new movement, prints its ticket and opens the gate once the ticket has been taken. A
/// credentialed customer presents a card: when card and credential are active, the entry is
/// recorded and the gate opens for 10 seconds. The records go through the entry decisions.
class TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1 : public TZVREquipServiceAlmitecSEC_DSDT_V1 {
 public:
  static constexpr ms kPausaEspera{100};           ///< one pass of the print or removal wait
  static constexpr int kPassosImpressao = 20;      ///< the print wait gives up after this many passes
  static constexpr int kPassosRetirada = 100;      ///< the removal wait gives up after this many passes
  static constexpr ms kPulsoRotativo{1000};        ///< gate pulse of a pay-per-use entry
  static constexpr ms kPulsoCredenciado{10000};    ///< gate pulse of a credentialed entry
  static constexpr ms kPausaSemImpressora{3000};   ///< "SEM IMPRESSORA" stays this long
  static constexpr ms kPausaCartaoInvalido{1000};  ///< "CARTAO INVALIDO" pause

  /// `decisoes`: the database side, which records the entries and answers the card checks.
  explicit TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1(
      std::unique_ptr<IZVRAlmitecEntradaDecisoes> decisoes);
  ~TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1() override;

  /// The board's settings, then the totem's nine, in their order.
  void CarregarParametros() override;

  // ---- State (read by tests and the log) ----
  bool AguardandoRetirada = false;
  bool AguardandoImpressao = false;
  qint32 ContadorImpressao = 0;
  qint32 ContadorRetirada = 0;
  bool LiberarCancela = false;
  bool MostrarBoasVindas = true;

  // ---- Sensors, from the inputs of the last status frame ----
  bool SensorCarro() const;
  bool SensorMoto() const;
  bool TicketRetirado() const;
  bool DetectarVeiculo() const;
  bool VeiculoPresente() const { return DetectarVeiculo(); }
  bool PodeImprimir() const;
  /// 2 (car) or 1 (motorcycle).
  int TipoVeiculo() const;

  void ProcessarAcessoRotativo();
  void ImprimirTicket();
  void TicketNaBoca();
  void LerCredenciado();
  void BoasVindas();
  void Reset();

 protected:
  void Processar() override;
  void ProcessarStatus(const QByteArray& status) override;
  void Botao1() override;
  void Botao2() override;
  void Botao3() override;
  void Botao4() override;
  void Botao5() override;
  void Botao6() override;
  void Botao7() override;

  qint32 FTipoLeitoraAcesso = 2;
  qint32 FBotaoRotativo = 0;
  qint32 FPerifericoRotativo = 0;
  qint32 FPerifericoCredenciado = 0;
  qint32 FSensorPresencaCarro = 0;
  qint32 FSensorPresencaMoto = 0;
  qint32 FSensorRetiraTicket = 0;
  qint32 FReleRotativo = -1;
  qint32 FReleCred = -1;

 private:
  void Botao(int n);
  bool Entrada(int numero) const;
  /// The gate pulse of step "gate" and of a card entry.
  void AbrirCancela(int rele, ms duracao);

  std::unique_ptr<IZVRAlmitecEntradaDecisoes> FDecisoes;
};
