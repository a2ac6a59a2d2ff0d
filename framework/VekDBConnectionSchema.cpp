#include "framework/VekDBConnection.h"

#include "platform/Exception.h"

// Schema helpers of the connector.

namespace {
[[noreturn]] void NotYet(const char* what) { throw EDatabaseError(QString("Função(%1) não implementada").arg(what)); }
}  // namespace

void TVekDBConnection::CreateTable(const QString&, TSQLTransaction*) { NotYet("CreateTable"); }
void TVekDBConnection::CreateTablePK(const QString&, bool, bool, TSQLTransaction*) { NotYet("CreateTablePK"); }
void TVekDBConnection::CreateTableEx(const QString&, const QString&, bool, bool, TFieldType, int, TSQLTransaction*) {
  NotYet("CreateTableEx");
}
void TVekDBConnection::AddField(const QString&, const QString&, TFieldType, int, bool, TSQLTransaction*) {
  NotYet("AddField");
}
void TVekDBConnection::addForeignKey(const QString&, const QString&, const QString&, const QString&, const QString&,
                                     TSQLTransaction*) {
  NotYet("addForeignKey");
}
void TVekDBConnection::setFieldNotNull(const QString&, const QString&, const QVariant&, TSQLTransaction*) {
  NotYet("setFieldNotNull");
}
void TVekDBConnection::setFieldNull(const QString&, const QString&, TSQLTransaction*) { NotYet("setFieldNull"); }
void TVekDBConnection::setFieldPK(const QString&, const QString&, TSQLTransaction*) { NotYet("setFieldPK"); }
QString TVekDBConnection::GetFieldTypeSQL(TFieldType, int, bool) const { return QString(); }
std::unique_ptr<TFieldDef> TVekDBConnection::GetFieldDef(const QString&, const QString&, TSQLTransaction*) {
  NotYet("GetFieldDef");
}
bool TVekDBConnection::TableExists(const QString&, TSQLTransaction*) { NotYet("TableExists"); }
bool TVekDBConnection::FieldExists(const QString&, const QString&, TSQLTransaction*) { NotYet("FieldExists"); }
bool TVekDBConnection::ForeignKeyExists(const QString&, TSQLTransaction*) { NotYet("ForeignKeyExists"); }
