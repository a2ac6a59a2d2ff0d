-- System tables: log, shared settings, company. The generators' stand-in, SYS_SEQUENCE, lives in
-- the companion file "<database>-seq": db/create-database makes it (seq/sequences.sql), the
-- connector makes an empty one at the first sequence read when it is missing.

CREATE TABLE SYS_LOG (
  ID BIGINT NOT NULL PRIMARY KEY,
  DH_LOG DATETIME,
  TX_LOG TEXT,
  GEN_SITUACAO_ID INTEGER
);

CREATE TABLE SYS_PARAMS (
  ID BIGINT NOT NULL PRIMARY KEY,
  MM_PARAM VARCHAR(100) NOT NULL UNIQUE,
  PR_CHAR_100 VARCHAR(100),
  PR_INT INTEGER,
  PR_BIGINT BIGINT,
  PR_FLAG SMALLINT
);

CREATE TABLE SEG_EMPRESA (
  ID BIGINT NOT NULL PRIMARY KEY,
  NM_EMPRESA VARCHAR(100),
  NU_CNPJ VARCHAR(20),
  DE_LOGRADOURO VARCHAR(100),
  DE_BAIRRO VARCHAR(60),
  DE_CIDADE VARCHAR(60),
  DE_UF VARCHAR(2),
  GEN_SITUACAO_ID INTEGER DEFAULT 1
);
