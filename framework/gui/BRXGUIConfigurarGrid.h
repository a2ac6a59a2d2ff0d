#pragma once

class QTableView;

/// Gives a data grid the framework's look: Calibri fonts, maroon bold column titles, the row
/// indicator, whole-row single selection, word wrap, read-only cells and quick search by typing.
void ConfigurarGrid(QTableView* grid);
