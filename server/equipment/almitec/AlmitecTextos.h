#pragma once

/// The texts the Almitec totems show on their display (two lines of 16 characters; a text of 32
/// characters fills both lines, a shorter one is followed by zero bytes). Spelt exactly as the
/// totems show them.
namespace almitec::textos {

// Board.
inline constexpr char kAcessoLiberado[] = "ACESSO LIBERADO";
inline constexpr char kSemMensagem[] = "ERRO: SEM MSG";

// Entry totem.
inline constexpr char kBoasVindas[] = " SEJA BEM VINDO  APERTE O BOTAO ";
inline constexpr char kRetireTicket[] = "RETIRE 0 TICKET";
inline constexpr char kImprimindoTicket[] = "AGUARDE IMPRIMINDO TICKET";
inline constexpr char kSemImpressora[] = " SEM IMPRESSORA   CONFIGURADA   ";
inline constexpr char kErroGerarTicket[] = " ERRO AO GERAR     TICKET     ";
inline constexpr char kCartaoInvalido[] = "CARTAO INVALIDO";

// Exit totem.
inline constexpr char kAproximeTicket[] = "APROX. O TICKET    DO LEITOR    ";
inline constexpr char kErroInternalExecute[] = "ERRO: InternalExecute";
inline constexpr char kValidandoCartao[] = "   AGUARDA...   VALIDANDO CARTAO";
inline constexpr char kValidandoTicket[] = "   AGUARDA...   VALIDANDO TICKET";
inline constexpr char kValideCartao[] = "Valide o cartão";
inline constexpr char kCartaoSemEntrada[] = "CARTAO SEM ENTRADA";
inline constexpr char kValideTicket[] = "Valide o ticket";
inline constexpr char kTicketInvalido[] = "TICKET INVALIDO";
inline constexpr char kSaidaLiberada[] = " SAIDA LIBERADA   VOLTE SEMPRE  ";
inline constexpr char kErroValidarRotativo[] = "ERRO: validarRotativo";
inline constexpr char kCartaoCredInativo[] = "CARTAO CRED. INATIVO";
inline constexpr char kSemEntrada[] = "SEM ENTRADA";
inline constexpr char kSemCredito[] = "SEM CREDITO";

}  // namespace almitec::textos
