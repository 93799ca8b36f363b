-- The centre's tables as far as Brevoxtel reads and writes them (PostgreSQL).
-- The program quotes every identifier, so the names keep their case exactly as written here.

CREATE TABLE IF NOT EXISTS "CT_Monitor" (
    "Interno" VARCHAR(20) NOT NULL,
    "ID_Agent" VARCHAR(20),
    "Descrizione" VARCHAR(100),
    "statolog" VARCHAR(20),
    "statoLinea" VARCHAR(20),
    "statoACD" VARCHAR(10),
    "OraLogin" VARCHAR(8),
    "OraLogout" VARCHAR(8),
    "KeepAlive" TIMESTAMP
);

CREATE INDEX IF NOT EXISTS "CT_Monitor_Interno" ON "CT_Monitor" ("Interno");

CREATE TABLE IF NOT EXISTS "Esattori" (
    "COD_AGENT" VARCHAR(20) NOT NULL PRIMARY KEY,
    "C_N_AGENT" VARCHAR(100),
    "pw" VARCHAR(50)
);

CREATE TABLE IF NOT EXISTS "Stat_PC" (
    "contatore" INTEGER NOT NULL,
    "Data" TIMESTAMP,
    "Flag1" VARCHAR(1),
    "Flag2" VARCHAR(1),
    "Durata" INTEGER,
    "costo" NUMERIC(19, 4),
    "Interno" VARCHAR(20)
);

CREATE TABLE IF NOT EXISTS "tabella pratiche" (
    "contatore" INTEGER NOT NULL PRIMARY KEY,
    "ragione sociale" VARCHAR(200),
    "tipo mandato" VARCHAR(50),
    "codice esattore" VARCHAR(20),
    "posizione" VARCHAR(50),
    "Data Affido" TIMESTAMP,
    "tipo intervento" VARCHAR(50),
    "altroriferimento" VARCHAR(100),
    "user_t3" VARCHAR(100),
    "Telefono1" VARCHAR(30),
    "Telefono2" VARCHAR(30),
    "Tel recapito" VARCHAR(30),
    "Tel_Garante" VARCHAR(30)
);
