/* The kiosk: its user (zelvor, of 010_empresa.sql) may open its operator cash register, which the
   kiosk does before each operation. */

INSERT INTO SEG_TELA (ID, NM_SIGLA_TELA, NM_TELA, SEG_SISTEMA_ID, GEN_SITUACAO_ID)
VALUES (1, 'FRM_CAIXA_OPERADOR', 'Abertura de caixa do operador', 1, 1);
INSERT INTO SEG_TELA_FUNCAO (ID, NM_SIGLA_FUNCAO, NM_FUNCAO, SEG_TELA_ID, GEN_SITUACAO_ID)
VALUES (1, 'FN_CAIXA_OPERADOR_ABRIR', 'Abrir o caixa do operador', 1, 1);
INSERT INTO SEG_PERFIL_TELA_FUNCAO (ID, SEG_PERFIL_ID, SEG_TELA_FUNCAO_ID, GEN_SITUACAO_ID, FL_LIBERADO)
VALUES (1, 1, 1, 1, 1);
