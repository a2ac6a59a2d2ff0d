/*
 * Tests TSQLQuery as a cached-update dataset over a three-row table, where Post keeps changes
 * pending in the dataset until ApplyUpdates writes them within the test's transaction. It covers
 * the order of event handlers, handlers that raise, Locate, CancelUpdates, Snapshot and Restore
 * after a rolled-back write, Refresh, control disabling through Links, TDataSource with AutoEdit,
 * FieldDefs, the TDataSetModel table model and FieldValueFromText for typed input. The database is
 * created once per suite. Each test gets its own connection, transaction and query sorted by ID,
 * so row indexes 0, 1 and 2 hold IDs 1, 2 and 3.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "platform/sql/DataSetModel.h"
#include "platform/sql/DataSource.h"
#include "platform/sql/FieldText.h"
#include "tests/support/TestDatabase.h"

namespace {

// Three items in one table; each test gets its query in a transaction that is never committed.
class DataSetTest : public testing::Test {
 protected:
  // The table and its rows outlive each test, so a test that commits must put the rows back
  // itself, as the Restore test does.
  static void SetUpTestSuite() {
    db_ = new TestDatabase(TestDatabase::Kind::Firebird, "dataset");
    db_->Exec(
        "create table T_ITEM (ID bigint not null primary key, NM varchar(20), VL numeric(15,2), DH timestamp)");
    // Row 2 has no timestamp, and row 3 has neither a value nor a timestamp; Locate and the model
    // rely on row 3's null VL.
    db_->Exec(
        "insert into T_ITEM (ID, NM, VL, DH) values (1, 'um', 10.5, '2024-12-25 08:05:09');"
        "insert into T_ITEM (ID, NM, VL) values (2, 'dois', 1234.5);"
        "insert into T_ITEM (ID, NM) values (3, 'Tres')");
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override {
    // The query takes the connection and the transaction, so they are made first; members are
    // destroyed in reverse order, so the query goes before them.
    conn_ = db_->Connect();
    tr_ = conn_->NewTransaction();
    q_ = std::make_unique<TSQLQuery>(conn_->Connection(), tr_.get());
    q_->SetSQL("select * from T_ITEM order by ID");
  }

  /// Records every event handler's name in order.
  void Record() {
    // rec makes one handler per name, capturing the name so each event appends its own name to
    // events_.
    auto rec = [this](const char* name) { return [this, name](TSQLQuery&) { events_ << name; }; };
    TDataSetEvents& e = q_->Events;
    e.BeforeOpen = rec("BeforeOpen");
    e.AfterOpen = rec("AfterOpen");
    e.AfterClose = rec("AfterClose");
    e.OnNewRecord = rec("OnNewRecord");
    e.AfterInsert = rec("AfterInsert");
    e.BeforeEdit = rec("BeforeEdit");
    e.AfterEdit = rec("AfterEdit");
    e.BeforePost = rec("BeforePost");
    e.AfterPost = rec("AfterPost");
    e.AfterCancel = rec("AfterCancel");
    e.BeforeDelete = rec("BeforeDelete");
    e.AfterDelete = rec("AfterDelete");
    e.AfterRefresh = rec("AfterRefresh");
    e.AfterScroll = rec("AfterScroll");
  }

  QString Names() {
    QStringList names;
    for (q_->First(); !q_->Eof(); q_->Next()) names << q_->FieldByName("NM").AsString();
    return names.join(",");
  }

  static TestDatabase* db_;
  std::unique_ptr<TVekDBConnection> conn_;
  std::unique_ptr<TSQLTransaction> tr_;
  std::unique_ptr<TSQLQuery> q_;
  QStringList events_;
};
TestDatabase* DataSetTest::db_ = nullptr;

TEST_F(DataSetTest, Events_RunInTheOrderOfEachOperation) {
  Record();
  q_->Open();
  q_->Edit();
  q_->FieldByName("NM").SetAsString("x");
  q_->Post();
  q_->Append();
  q_->Cancel();
  q_->Delete();
  q_->Close();
  // Opening reports AfterScroll before AfterOpen, and Append runs OnNewRecord before AfterInsert;
  // no scroll event is recorded after Delete.
  EXPECT_EQ(events_, (QStringList{"BeforeOpen", "AfterScroll", "AfterOpen", "BeforeEdit", "AfterEdit", "BeforePost",
                                  "AfterPost", "OnNewRecord", "AfterInsert", "AfterCancel", "BeforeDelete",
                                  "AfterDelete", "AfterClose"}));
}

TEST_F(DataSetTest, OnNewRecord_FillsTheNewRow_AndItsFailureCancelsTheRow) {
  q_->Events.OnNewRecord = [](TSQLQuery& q) { q.FieldByName("NM").SetAsString("novo"); };
  q_->Open();
  q_->Append();
  EXPECT_EQ(q_->FieldByName("NM").AsString(), "novo");
  q_->Cancel();

  bool afterInsert = false;
  q_->Events.OnNewRecord = [](TSQLQuery&) { throw Exception("sem caixa"); };
  q_->Events.AfterInsert = [&](TSQLQuery&) { afterInsert = true; };
  // A raising OnNewRecord cancels the new row: the dataset returns to browse, AfterInsert never
  // runs, and the count stays 3.
  EXPECT_THROW(q_->Append(), Exception);
  EXPECT_EQ(q_->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(afterInsert);
  EXPECT_EQ(q_->RecordCount(), 3);
}

TEST_F(DataSetTest, BeforeHandlerRaising_StopsTheOperationAndLeavesTheRow) {
  q_->Open();
  q_->Events.BeforeEdit = [](TSQLQuery&) { throw Exception("sem permissão"); };
  EXPECT_THROW(q_->Edit(), Exception);
  EXPECT_EQ(q_->State(), TDataSetState::dsBrowse);

  q_->Events.BeforeDelete = [](TSQLQuery&) { throw Exception("sem permissão"); };
  EXPECT_THROW(q_->Delete(), Exception);
  // A refused Delete keeps the row and leaves nothing pending for ApplyUpdates.
  EXPECT_EQ(q_->RecordCount(), 3);
  EXPECT_FALSE(q_->HasPendingUpdates());

  q_->Events.BeforeEdit = nullptr;
  q_->Edit();
  q_->FieldByName("NM").SetAsString("y");
  q_->Events.BeforePost = [](TSQLQuery&) { throw Exception("incompleto"); };
  EXPECT_THROW(q_->Post(), Exception);
  // A refused Post stays in edit with the typed value, so posting can be tried again.
  EXPECT_EQ(q_->State(), TDataSetState::dsEdit);
  EXPECT_EQ(q_->FieldByName("NM").AsString(), "y");
}

TEST_F(DataSetTest, Locate_FindsByValueAsTextExactly) {
  q_->Open();
  // Values are matched as text, so the text "2" and the integer 3 both find their ID. Field names
  // match regardless of case, but values do not.
  EXPECT_TRUE(q_->Locate("ID", "2"));
  EXPECT_EQ(q_->FieldByName("NM").AsString(), "dois");
  EXPECT_TRUE(q_->Locate("id", 3));
  EXPECT_EQ(q_->RowIndex(), 2);
  EXPECT_FALSE(q_->Locate("NM", "tres")) << "case-sensitive";
  EXPECT_EQ(q_->RowIndex(), 2) << "a failed search leaves the current row";
  // An empty text does not match a null, but an invalid QVariant matches the null VL of the row
  // with ID 3.
  EXPECT_FALSE(q_->Locate("VL", ""));
  EXPECT_TRUE(q_->Locate("VL", QVariant()));
  EXPECT_EQ(q_->FieldByName("ID").AsInteger(), 3);
}

TEST_F(DataSetTest, CancelUpdates_BringsBackEveryRowAsRead_AndNothingIsWritten) {
  q_->Open();
  q_->Locate("ID", 1);
  q_->Edit();
  q_->FieldByName("NM").SetAsString("mudado");
  q_->Post();
  q_->Locate("ID", 2);
  q_->Delete();
  q_->Append();
  q_->FieldByName("ID").SetAsInteger(9);
  q_->Post();
  q_->Append();  // being inserted when cancelled
  ASSERT_TRUE(q_->HasPendingUpdates());

  // Undoes the posted edit, the delete, the posted insert and the insert still in progress.
  q_->CancelUpdates();

  EXPECT_EQ(q_->State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(q_->HasPendingUpdates());
  QStringList nomes = Names().split(",");
  // QStringList sorts case-sensitively by default, so "Tres" comes before "dois".
  nomes.sort();
  EXPECT_EQ(nomes, (QStringList{"Tres", "dois", "um"}));
  // Nothing is pending, so applying and committing leaves the table as it was.
  q_->ApplyUpdates();
  tr_->Commit();
  EXPECT_EQ(db_->Scalar("select count(*) from T_ITEM"), "3");
  EXPECT_EQ(db_->Scalar("select NM from T_ITEM where ID = 1"), "um");
}

TEST_F(DataSetTest, Restore_AfterAWriteRolledBack_BringsBackTheRowBeingInsertedOrEditedAsTyped) {
  struct Caso {
    const char* nome;
    bool novo;
    TDataSetState estado;
  };
  const Caso casos[] = {{"Insert", true, TDataSetState::dsInsert}, {"Edit", false, TDataSetState::dsEdit}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    q_->Close();
    q_->Open();
    if (caso.novo) {
      q_->Append();
      q_->FieldByName("ID").SetAsInteger(9);
    } else {
      q_->Locate("ID", 2);
      q_->Edit();
    }
    q_->FieldByName("NM").SetAsString("digitado");
    // Taken while the row is still in insert or edit, before Post.
    const TSQLQuery::TSnapshot antes = q_->Snapshot();
    q_->Post();
    q_->ApplyUpdates();
    tr_->RollbackRetaining();  // the save failed after the row was written

    // Puts the dataset back as the snapshot held it, in the same state and with the typed value,
    // so the row can be posted and applied again.
    q_->Restore(antes);

    EXPECT_EQ(q_->State(), caso.estado);
    EXPECT_EQ(q_->FieldByName("NM").AsString(), "digitado");
    q_->Post();
    EXPECT_TRUE(q_->HasPendingUpdates()) << "written again by the next save";
    q_->ApplyUpdates();
    tr_->CommitRetaining();
    EXPECT_EQ(db_->Scalar(QStringLiteral("select NM from T_ITEM where ID = %1").arg(caso.novo ? 9 : 2)), "digitado");
  }
  tr_->Commit();
  // Undoes the committed changes, since the whole suite shares the table.
  db_->Exec("delete from T_ITEM where ID = 9; update T_ITEM set NM = 'dois' where ID = 2");

  // Rows read again since are not the ones the snapshot held: nothing to go back to.
  q_->Close();
  q_->Open();
  q_->Append();
  const TSQLQuery::TSnapshot inserindo = q_->Snapshot();
  q_->Cancel();
  q_->Close();
  q_->Open();
  // The rows have been read again since the snapshot, so Restore leaves the dataset in browse with
  // its 3 rows.
  q_->Restore(inserindo);
  EXPECT_EQ(q_->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(q_->RecordCount(), 3);
}

TEST_F(DataSetTest, Refresh_ReadsTheRowsAgainAndKeepsThePosition) {
  q_->Open();
  q_->Locate("ID", 2);
  // This query runs in the same transaction, so Refresh can see its uncommitted update.
  auto other = std::make_unique<TSQLQuery>(conn_->Connection(), tr_.get());
  other->SetSQL("update T_ITEM set NM = 'DOIS' where ID = 2");
  other->ExecSQL();
  QStringList events;
  q_->Events.AfterRefresh = [&](TSQLQuery&) { events << "AfterRefresh"; };

  q_->Refresh();

  // The position is kept by row index, and index 1 still holds ID 2.
  EXPECT_EQ(q_->RowIndex(), 1);
  EXPECT_EQ(q_->FieldByName("NM").AsString(), "DOIS");
  EXPECT_EQ(events, QStringList{"AfterRefresh"});

  q_->Edit();
  q_->FieldByName("NM").SetAsString("z");
  q_->Post();
  // While a posted change is waiting to be applied, Refresh raises instead of reading over it.
  EXPECT_THROW(q_->Refresh(), EDatabaseError) << "changes not applied would be lost";
}

/// Records what a data source passes on.
struct Ouvinte {
  // Collects each DataChanged event; the listener must outlive every change the test makes, since
  // the connection captures it.
  explicit Ouvinte(TDataSource& source) {
    QObject::connect(&source, &TDataSource::DataChanged, [this](TDataEvent e) { ouvidos.push_back(e); });
  }
  std::vector<TDataEvent> ouvidos;
};

TEST_F(DataSetTest, DisableControls_HoldsEveryChangeBackUntilTheLastEnable) {
  TDataSource source(q_.get());
  Ouvinte ouvinte(source);
  q_->Open();
  ouvinte.ouvidos.clear();

  // Disabling is counted, so two disables need two enables before anything is passed on.
  q_->Links.DisableControls();
  q_->Links.DisableControls();
  for (q_->First(); !q_->Eof(); q_->Next()) {
    q_->Edit();
    q_->FieldByName("NM").SetAsString("x");
    q_->Post();
  }
  q_->Links.EnableControls();
  EXPECT_TRUE(ouvinte.ouvidos.empty());
  EXPECT_TRUE(q_->Links.ControlsDisabled());
  q_->Links.EnableControls();
  // All the edits held back come out as a single DataSetChanged.
  EXPECT_EQ(ouvinte.ouvidos, std::vector<TDataEvent>{TDataEvent::DataSetChanged});
}

TEST_F(DataSetTest, DataSource_AutoEditPutsTheRowInEdit_AndForgetsADataSetThatIsGone) {
  TDataSource source(q_.get());
  EXPECT_FALSE(source.Edit()) << "closed";
  q_->Open();
  source.AutoEdit = false;
  EXPECT_FALSE(source.Edit());
  EXPECT_EQ(q_->State(), TDataSetState::dsBrowse);
  source.AutoEdit = true;
  EXPECT_TRUE(source.Edit());
  EXPECT_EQ(q_->State(), TDataSetState::dsEdit);

  // Destroying the dataset clears it from the source, which then refuses Edit instead of using it.
  q_.reset();
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_FALSE(source.Edit());
}

TEST_F(DataSetTest, FieldDefs_DescribeTheColumnsOfTheTable) {
  q_->Open();
  const auto& defs = q_->FieldDefs();
  ASSERT_EQ(defs.size(), 4u);
  // bigint maps to ftLargeint, with Required taken from not null; varchar maps to ftString,
  // numeric(15,2) to ftBCD and timestamp to ftDateTime.
  EXPECT_EQ(defs[0].DataType, TFieldType::ftLargeint);
  EXPECT_TRUE(defs[0].Required);
  EXPECT_EQ(defs[1].DataType, TFieldType::ftString);
  const int tamanho = defs[1].Size;  // in the driver's units (bytes of the column's character set)
  EXPECT_GT(tamanho, 0);
  EXPECT_EQ(defs[2].DataType, TFieldType::ftBCD);
  EXPECT_EQ(defs[3].DataType, TFieldType::ftDateTime);

  // Read again after the table changed, once the query's transaction can see the change.
  auto alter = conn_->NewQuery("alter table T_ITEM alter column NM type varchar(40)");
  alter->ExecSQL();
  tr_->CommitRetaining();
  EXPECT_EQ(q_->FieldDefs()[1].Size, tamanho) << "kept until read again";
  q_->UpdateFieldDefs();
  // Widening the column from 20 to 40 characters doubles its reported size once UpdateFieldDefs
  // reads it again.
  EXPECT_EQ(q_->FieldDefs()[1].Size, 2 * tamanho);
}

TEST_F(DataSetTest, Model_ShowsTheRowsAsTextAndFollowsTheDataSet) {
  TDataSource source(q_.get());
  TDataSetModel model(&source);
  EXPECT_EQ(model.rowCount(), 0);
  q_->Open();
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NM");
  // Numbers show with a comma and two decimals, so 10.5 becomes "10,50"; timestamps show
  // day/month/year with the time, and a null shows as empty text.
  EXPECT_EQ(model.index(0, 2).data().toString(), "10,50");
  EXPECT_EQ(model.index(1, 2).data().toString(), "1234,50");
  EXPECT_EQ(model.index(0, 3).data().toString(), "25/12/2024 08:05:09");
  EXPECT_EQ(model.index(2, 2).data().toString(), "");

  q_->Append();
  q_->FieldByName("ID").SetAsInteger(4);
  q_->FieldByName("NM").SetAsString("quatro");
  // The row being inserted only enters the model when Post adds it, as the fourth row.
  EXPECT_EQ(model.rowCount(), 3) << "the row being inserted is not listed yet";
  EXPECT_EQ(model.index(2, 1).data().toString(), "Tres");
  q_->Post();
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.index(3, 1).data().toString(), "quatro");

  int changed = 0;
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
  q_->Locate("ID", 2);
  q_->Edit();
  q_->FieldByName("NM").SetAsString("DOIS");
  // Setting one field during edit emits dataChanged once.
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(model.index(1, 1).data().toString(), "DOIS");

  q_->Cancel();
  q_->Close();
  // Closing the dataset empties the model.
  EXPECT_EQ(model.rowCount(), 0);
}

// ---------------------------------------------------------------- field texts

struct CasoTexto {
  QString texto;
  TFieldType tipo;
  QVariant valor;  // invalid: not a value of the type
};

TEST(FieldTextTest, TypedTexts_BecomeValuesOfTheColumnType) {
  // Decimals accept a comma or a dot, surrounding blanks and a missing fraction, and come back as
  // text with four decimals; a thousands separator is rejected. Strings are kept exactly, blanks
  // included.
  const CasoTexto casos[] = {
      {"150,50", TFieldType::ftBCD, "150.5000"},
      {"150.5", TFieldType::ftBCD, "150.5000"},
      {" 0 ", TFieldType::ftBCD, "0.0000"},
      {"12,", TFieldType::ftBCD, "12.0000"},
      {"1.234,50", TFieldType::ftBCD, QVariant()},
      {"abc", TFieldType::ftBCD, QVariant()},
      {"42", TFieldType::ftLargeint, qint64(42)},
      {"4x", TFieldType::ftInteger, QVariant()},
      {" texto ", TFieldType::ftString, " texto "},
  };
  for (const CasoTexto& caso : casos) {
    SCOPED_TRACE(caso.texto.toStdString());
    // An invalid expected value marks a text that must raise EConvertError.
    if (caso.valor.isValid())
      EXPECT_EQ(FieldValueFromText(caso.texto, caso.tipo), caso.valor);
    else
      EXPECT_THROW(FieldValueFromText(caso.texto, caso.tipo), EConvertError);
  }
  EXPECT_TRUE(FieldValueFromText("  ", TFieldType::ftBCD).isNull()) << "an empty text is null";
}

}  // namespace
