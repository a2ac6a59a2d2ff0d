#pragma once

#include <memory>

#include "platform/sql/SqlDialect.h"

class TSQLQuery;
class TVekDBConnection;

/// The company record both programs keep open: all columns of the first SEG_EMPRESA row by ID, read
/// through the SELECT builder for the connection's dialect. An empty table gives an open, empty query.
std::unique_ptr<TSQLQuery> AbrirRegistroEmpresa(TVekDBConnection& conexao, TDBName dialeto);
