// The six menus, in menu-bar order. A row belongs to the menu whose English name equals its `menu`;
// the menu bar, the help view and the key map editor's views all group rows by these names.

export const menuNames = ['Files', 'Mark', 'Commands', 'Show', 'Config', 'Help'] as const;

// '' for a row that is in no menu (reached by its keys and the palette).
export type MenuName = (typeof menuNames)[number] | '';
