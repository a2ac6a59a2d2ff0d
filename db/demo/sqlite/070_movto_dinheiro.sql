/* A car that came in by ticket 880000000066 fifty minutes ago: it pays in cash at the kiosk (local
   time, in the text form of SQLite's date functions). */

INSERT INTO VUVAV_MOVTO (ID, DE_PLACA, NU_SMARTCARD, DH_ENTRADA, DH_LIBERADO, FL_STATUS_ACESSO, FL_TOLERANCIA,
                         GEN_SITUACAO_ID, SEG_USUARIO_ID_ENTRADA, VUVAV_TABELAPRECO_ID, FK_EMPRESA)
VALUES (2, 'SEMPLACA', '880000000066', DATETIME('now', 'localtime', '-50 minutes'),
        DATETIME('now', 'localtime', '-35 minutes'), 1, 1, 1, 1, 1, 'i000000000000000000000001');
