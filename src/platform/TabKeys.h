#pragma once
// Tab never traps the keyboard in a list or a grid.
//
// A list, tree or grid that is only read gives the focus on at the first Tab
// or Shift+Tab (the arrow keys move inside it). A grid whose cells are typed
// into takes Tab from cell to cell, but gives the focus on after its last cell
// and Shift+Tab before its first one, also from a cell being edited.
//
// The rule is one filter on the application object, so it holds for every item
// view, whoever made it. InstallTabKeys() is cheap to call again; the form
// builder, the common window look and the programs' entry points call it.

class QAbstractItemView;

namespace zk {

void InstallTabKeys();

// Whether Tab moves from cell to cell in `view` (a grid with typed cells).
bool TabWalksCells(const QAbstractItemView* view);

}  // namespace zk
