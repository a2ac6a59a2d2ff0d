/* Demo car park: the company, the system user that entries and exits carry, the shared settings.
   The files of this folder run on every kind; firebird/ and sqlite/ hold what each kind writes in
   its own SQL (db/create-database KIND FILE db/demo/*.sql db/demo/KIND/*.sql). */

INSERT INTO SEG_EMPRESA (ID, NM_EMPRESA, NU_CNPJ, DE_LOGRADOURO, DE_BAIRRO, DE_CIDADE, DE_UF, GEN_SITUACAO_ID)
VALUES (1, 'Estacionamento Demonstração Zelvor', '00.000.000/0001-91', 'Rua das Cancelas, 100', 'Centro', 'Curitiba', 'PR', 1);

INSERT INTO SEG_PERFIL (ID, NM_PERFIL, GEN_SITUACAO_ID) VALUES (1, 'Administrador', 1);
INSERT INTO SEG_USUARIO (ID, NM_LOGIN, DE_SENHA, NM_USUARIO, SEG_PERFIL_ID, GEN_SITUACAO_ID)
VALUES (1, 'zelvor', 'zelvor', 'Sistema', 1, 1);

/* Price table of every entry kind, lost tickets, and 5 minutes to leave after paying. */
INSERT INTO SYS_PARAMS (ID, MM_PARAM, PR_INT) VALUES (1, '33D277C0-31C2-4BE8-9B30-49297BB96D9D', 1);
INSERT INTO SYS_PARAMS (ID, MM_PARAM, PR_INT) VALUES (2, '43C0D69E-7A49-4552-A55F-6302883B6F2E', 1);
INSERT INTO SYS_PARAMS (ID, MM_PARAM, PR_INT) VALUES (3, '43C1F6B5-84D3-4E28-8940-6029E12E7564', 1);
INSERT INTO SYS_PARAMS (ID, MM_PARAM, PR_INT) VALUES (4, 'COD_CARTAO_PERDIDO', 2);
INSERT INTO SYS_PARAMS (ID, MM_PARAM, PR_BIGINT) VALUES (5, '85E1BC48-0B2F-4843-9E33-1C6D880BA480', 5);
