#pragma once

#include <QString>

class TField;
class TParam;
class TVekDBConnection;

/// The main database connection of the running program; throws Exception when there is none.
TVekDBConnection& MainConnection();

/// Binds a key held as text. Keys are generator numbers; an empty key names no row, so it is bound
/// as null (it then matches nothing instead of failing to convert to a number).
void BindKey(TParam& param, const QString& key);

/// Writes a key held as text into a key column; an empty key is written as null, as a numeric field
/// assigned an empty text is.
void SetKeyField(TField& field, const QString& key);
