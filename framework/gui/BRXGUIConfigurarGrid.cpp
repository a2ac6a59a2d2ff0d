/*
 * Sets up a table view's fonts, text colour, headers, row height, selection and editing rules in
 * one call. It keeps no state of its own, so it can be called on any grid once that grid exists.
 */
#include "framework/gui/BRXGUIConfigurarGrid.h"

#include <QHeaderView>
#include <QTableView>

void ConfigurarGrid(QTableView* grid) {
  QFont fonte(QStringLiteral("Calibri Light"));
  fonte.setPointSize(10);
  grid->setFont(fonte);
  QPalette cores = grid->palette();
  cores.setColor(QPalette::Text, Qt::black);
  grid->setPalette(cores);

  // Titles and the row indicator; whole rows are selected, one at a time, and never edited in the grid.
  grid->horizontalHeader()->setVisible(true);
  grid->verticalHeader()->setVisible(true);
  // Rows are the body font's height plus 6 pixels: a font 16 pixels high gives 22-pixel rows.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(true);
  // Tab leaves the grid for the next control instead of walking through its cells.
  grid->setTabKeyNavigation(false);

  QFont titulo(QStringLiteral("Calibri"));
  titulo.setPointSize(10);
  titulo.setBold(true);
  grid->horizontalHeader()->setFont(titulo);
  grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { color: maroon; }"));
  grid->horizontalHeader()->setStretchLastSection(true);
}
