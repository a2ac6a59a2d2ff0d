/* What a paid exit at the kiosk books: the products the price tables sell, the revenue's
   chart-of-accounts entry of their bands, and the payment forms the kiosk records (1 cash, 3 debit
   card and PIX, 4 credit card). */

INSERT INTO FIN_PLCONTA (ID, NU_PLCONTA, DE_PLCONTA, GEN_SITUACAO_ID) VALUES (1, '3.1.01', 'Receita de estacionamento', 1);

INSERT INTO FAT_PRODUTO (ID, NM_PRODUTO, FIN_PLCONTA_ID, VL_PRODUTO, GEN_SITUACAO_ID)
VALUES (1, 'Estacionamento Rotativo', 1, 0, 1);
INSERT INTO FAT_PRODUTO (ID, NM_PRODUTO, FIN_PLCONTA_ID, VL_PRODUTO, GEN_SITUACAO_ID)
VALUES (2, 'Ticket Perdido', 1, 0, 1);
UPDATE VUVAV_TABELAPRECO SET FAT_PRODUTO_ID = 1 WHERE ID = 1;
UPDATE VUVAV_TABELAPRECO SET FAT_PRODUTO_ID = 2 WHERE ID = 2;
UPDATE VUVAV_TABPRECOHORARIO SET FIN_PLCONTA_ID = 1;

INSERT INTO FIN_FORMA_PGTO (ID, DE_FORMA_PGTO, NU_ORDEM, FL_TROCO, GEN_SITUACAO_ID) VALUES (1, 'Dinheiro', 1, 1, 1);
INSERT INTO FIN_FORMA_PGTO (ID, DE_FORMA_PGTO, NU_ORDEM, FL_TROCO, GEN_SITUACAO_ID) VALUES (3, 'Cartao Debito', 3, 0, 1);
INSERT INTO FIN_FORMA_PGTO (ID, DE_FORMA_PGTO, NU_ORDEM, FL_TROCO, GEN_SITUACAO_ID) VALUES (4, 'Cartao Credito', 4, 0, 1);

/* A car paid at the kiosk leaves through the exit gate within its release deadline: the kiosk
   records the payment and the deadline, not the exit itself. */
INSERT INTO SYS_PARAMS (ID, MM_PARAM, PR_FLAG) VALUES (6, '354E470A-2700-4941-9BC1-E0514C132C10', 0);
