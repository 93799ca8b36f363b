/*
 * Checks how an ADO-style connection string is turned into a Qt driver name and database name, and
 * how it is shortened for display. One loop sends each row of a table through ConnString::traduci
 * with the paths of a temporary program folder. Accepted strings are compared in full, while
 * refused ones must carry an error text. The second test passes strings straight to senzaPassword
 * and needs no folder.
 */
#include "shell/ConnString.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* ado;
    const char* driver;
    const char* databaseName; // "@" stands for the program folder
};

TEST(ConnString, TranslatesEveryAcceptedForm) {
    TempProgramFolder tmp;
    // An explicit port moves into its own entry: "srv,1500" gives SERVER=srv;PORT=1500. A plain
    // server gets 1433, but a named instance such as srv\SQLEXPRESS gets no PORT at all. The
    // password a;b is wrapped as {a;b} so that its semicolon does not end the entry.
    const Caso casi[] = {
        {"Provider=SQLite;Data Source=brevoxtel.db", "QSQLITE", "@/brevoxtel.db"},
        {"provider=sqlite; data source = dati\\centro.db ;", "QSQLITE", "@/dati/centro.db"},
        {"Provider=SQLOLEDB.1;Data Source=10.0.0.5;Initial Catalog=pq71;User ID=sa;"
         "Password=pw;Persist Security Info=True",
         "QODBC",
         "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;DATABASE=pq71;UID=sa;PWD=pw;"
         "TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Provider=SQLOLEDB;Data Source=srv,1500;Initial Catalog=pq71;User ID=sa;Password=\"a;b\"",
         "QODBC",
         "DRIVER={FreeTDS};SERVER=srv;PORT=1500;DATABASE=pq71;UID=sa;PWD={a;b};"
         "TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Provider=SQLNCLI11;Data Source=srv\\SQLEXPRESS;Initial Catalog=pq71;User ID=u;"
         "Password=p",
         "QODBC",
         "DRIVER={FreeTDS};SERVER=srv\\SQLEXPRESS;DATABASE=pq71;UID=u;PWD=p;"
         "TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Driver={SQL Server};Server=(local);Database=pq71;Uid=u;Pwd=p", "QODBC",
         "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1433;DATABASE=pq71;UID=u;PWD=p;"
         "TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Provider=MSDASQL;Driver={ODBC Driver 17 for SQL Server};Server=tcp:db1,1444;"
         "Database=x",
         "QODBC",
         "DRIVER={FreeTDS};SERVER=db1;PORT=1444;DATABASE=x;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=pq71;Uid=u;Pwd=p",
         "QODBC",
         "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=pq71;Uid=u;Pwd=p"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\x.mdb", "", ""},
        {"Provider=SQLOLEDB;Initial Catalog=pq71", "", ""},
        {"", "", ""},
    };
    for (const Caso& c : casi) {
        const ConnString cs = ConnString::traduci(QString::fromUtf8(c.ado), tmp.paths());
        QString atteso = QString::fromUtf8(c.databaseName);
        // The folder is known only at run time; rows without "@" pass through unchanged.
        atteso.replace(QLatin1Char('@'), tmp.paths().programFolder());
        EXPECT_EQ(cs.driver, QString::fromUtf8(c.driver)) << c.ado;
        if (cs.valida()) {
            EXPECT_EQ(cs.databaseName, atteso) << c.ado;
        } else {
            EXPECT_FALSE(cs.errore.isEmpty()) << c.ado;
        }
    }
}

// Everything from the first password entry on is cut, so the harmless A=1 after Pwd goes too.
TEST(ConnString, TooltipStopsAtTheFirstPasswordEntry) {
    EXPECT_EQ(ConnString::senzaPassword("Provider=SQLOLEDB;Data Source=s;User ID=sa;Pwd=x;A=1"),
              "Provider=SQLOLEDB;Data Source=s;User ID=sa;");
    // The entry name is found in capitals as well.
    EXPECT_EQ(ConnString::senzaPassword("Driver=x;PASSWORD=y;pwd=z"), "Driver=x;");
    EXPECT_EQ(ConnString::senzaPassword("Provider=SQLite;Data Source=a.db"),
              "Provider=SQLite;Data Source=a.db");
}

} // namespace
