/* A car that came in by ticket 880000000055 almost two hours ago and has not paid yet (local time,
   in the text form of SQLite's date functions). */

INSERT INTO VUVAV_MOVTO (ID, DE_PLACA, NU_SMARTCARD, DH_ENTRADA, DH_LIBERADO, FL_STATUS_ACESSO, FL_TOLERANCIA,
                         GEN_SITUACAO_ID, SEG_USUARIO_ID_ENTRADA, VUVAV_TABELAPRECO_ID, FK_EMPRESA)
VALUES (1, 'SEMPLACA', '880000000055', DATETIME('now', 'localtime', '-115 minutes'),
        DATETIME('now', 'localtime', '-100 minutes'), 1, 1, 1, 1, 1, 'i000000000000000000000001');
