// A service account's menu as the bottom bar shows it: top-level items with their sub-items, each level in
// its `sort` order. Items whose parent is missing are left out rather than shown at the top.
export interface MenuItem {
  id: number;
  parentId: number;
  name: string;
  /** 1 send a command code, 2 open a web page, 3 show a canned text; anything else only holds sub-items. */
  type: number;
  code?: string;
  content?: string;
  sort?: number;
}

export interface MenuNode extends MenuItem {
  children: MenuNode[];
}

export function toMenuItem(raw: Record<string, unknown>): MenuItem {
  return {
    id: Number(raw.id),
    parentId: Number(raw.parentId) || 0,
    name: String(raw.name ?? ''),
    type: Number(raw.type) || 0,
    code: String(raw.code ?? ''),
    content: String(raw.content ?? ''),
    sort: Number(raw.sort) || 0,
  };
}

export function buildMenuTree(items: readonly MenuItem[]): MenuNode[] {
  const bySort = [...items].sort((a, b) => (a.sort ?? 0) - (b.sort ?? 0) || a.id - b.id);
  const nodes = new Map(bySort.map((item) => [item.id, { ...item, children: [] as MenuNode[] }]));
  const roots: MenuNode[] = [];
  for (const node of nodes.values()) {
    if (!node.parentId) roots.push(node);
    else if (node.parentId !== node.id) nodes.get(node.parentId)?.children.push(node);
  }
  return roots;
}
