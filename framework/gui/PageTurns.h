#pragma once

class QTabWidget;

/// Lets the operator turn a page control's pages only through its tabs, as on the desktop's page
/// controls: a tab clicked or turned by the wheel takes the focus first, and the page keys (Ctrl+Tab,
/// Ctrl+Shift+Tab) move the focus to the tabs before they turn the page, so a control that refuses to
/// be left (an edit holding text that is no value) keeps its page. While the tabs are hidden the page
/// keys turn nothing: those pages are the form's to turn.
void TurnPagesThroughTheTabs(QTabWidget* pages);
