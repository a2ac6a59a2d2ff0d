#pragma once

#include <functional>
#include <memory>

#include <QString>

class TField;
class TParam;
class TSQLQuery;
class TSQLTransaction;
class TVekDBConnection;

/// The main database connection of the running program; throws Exception when there is none.
TVekDBConnection& MainConnection();

/// Binds a key held as text. Keys are generator numbers; an empty key names no row, so it is bound
/// as null (it then matches nothing instead of failing to convert to a number).
void BindKey(TParam& param, const QString& key);

/// Writes a key held as text into a key column; an empty key is written as null, as a numeric field
/// assigned an empty text is.
void SetKeyField(TField& field, const QString& key);

/// Inserts one row as the domain does it: opens the empty query `sql` ("select * from T where ID is
/// null"), appends a row with the generator's next ID, lets `preencher` set the other columns, marks
/// it active and posts. The row goes into the caller's transaction at once and is committed here only
/// when the caller gave none. Returns the new row's ID.
QString InserirLinha(const QString& sql, const QString& gerador, TSQLTransaction* tr,
                     const std::function<void(TSQLQuery&)>& preencher);

/// Opens `sql` on the main connection, in the given transaction or in one of its own, with its one
/// parameter `:COD` bound to the key (as BindKey binds it): the load of a record by its ID.
std::unique_ptr<TSQLQuery> AbrirPorChave(const QString& sql, const QString& chave, TSQLTransaction* tr = nullptr);
