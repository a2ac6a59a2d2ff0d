#pragma once

#include <memory>

#include "server/equipment/almitec/AlmitecDecisoes.h"
#include "server/equipment/almitec/ZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params.h"
#include "server/equipment/almitec/ZVREquipServiceAlmitecSEC_DSDT_V1.h"

/// Worker of an Almitec exit totem. The driver presents the paid ticket to the barcode reader, or a
/// card to the card reader; when the exit decisions allow it, the exit is recorded and the gate
/// opens for one second. Refusals are shown on the display with an alert signal.
///
/// Each peripheral link is read and handled on its own, link 01 first, so that reads arriving on
/// both links in one pass are both validated, each as its own link's.
class TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1 : public TZVREquipServiceAlmitecSEC_DSDT_V1 {
 public:
  static constexpr ms kPulso{1000};          ///< gate pulse of an exit
  static constexpr ms kPausaRecusa{1000};    ///< a refusal stays on the display this long
  static constexpr ms kPausaAposFalha{500};  ///< pause when even the error display failed

  /// `decisoes`: the database side, which checks tickets and cards and records the exits.
  explicit TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1(std::unique_ptr<IZVRAlmitecSaidaDecisoes> decisoes);
  ~TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1() override;

  /// The board's settings, then the totem's six, in their order.
  void CarregarParametros() override;

  /// The prompt is to be shown at the start of the next pass.
  bool MostrarAproximacao = true;

  void MostrarAproxime();
  /// Pay-per-use exit of a text read on the pay-per-use link.
  void validarRotativo(const QString& texto);
  /// Credentialed exit of a text read on the credential link; raises "ERRO LIBERAR CREDENCIADO"
  /// when the exit cannot be recorded.
  void ValidarCredenciado(const QString& texto);
  /// Handles one link's read: filters it and validates it as that link's settings say.
  void TratarLeitura(const TAlmitecLeituraPeriferico& leitura);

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

  qint32 FPerifericoRotativo = 0;
  qint32 FPerifericoCredenciado = 0;
  qint32 FTipoLeitoraAcesso = 2;
  qint32 FTipoLeitoraCredenciado = 1;
  qint32 FReleRotativo = 0;
  qint32 FReleCred = 0;

 private:
  /// The pass's error handler: log, "ERRO: InternalExecute", alert, prompt next pass.
  void TratarErro(const std::exception& e);

  std::unique_ptr<IZVRAlmitecSaidaDecisoes> FDecisoes;
};
