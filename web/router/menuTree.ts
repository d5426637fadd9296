import { cloneDeep } from 'lodash-es';
import type { MenuItem } from '@/api/menu';

const order = (item: MenuItem): number => item.meta?.order ?? 0;
const byOrder = (a: MenuItem, b: MenuItem): number => order(a) - order(b);

/**
 * The menu the side menu shows: the server menu sorted by `meta.order` at every level, with
 * the items the user may not open removed. An item that ends up without children survives
 * below depth 1, and at depths 0 and 1 only when its `hideInMenu` is explicitly false.
 */
export function buildMenuTree(
  serverMenu: readonly MenuItem[],
  access: (item: MenuItem) => boolean,
): MenuItem[] {
  const travel = (items: MenuItem[], depth: number): MenuItem[] => {
    const kept: MenuItem[] = [];
    for (const item of [...items].sort(byOrder)) {
      if (!access(item)) continue;
      if (item.meta?.hideChildrenInMenu || !item.children?.length) {
        kept.push({ ...item, children: [] });
        continue;
      }
      const visible = item.children.filter((child) => child.meta?.hideInMenu !== true);
      const children = travel(visible, depth + 1);
      if (children.length || depth > 1 || item.meta?.hideInMenu === false) {
        kept.push({ ...item, children });
      }
    }
    return kept;
  };
  return travel(cloneDeep([...serverMenu]), 0);
}

/** The first item without children, walking depth-first in menu order. */
export function firstLeaf(
  tree: readonly MenuItem[],
  usable: (item: MenuItem) => boolean = () => true,
): MenuItem | undefined {
  for (const item of tree) {
    if (!item.children?.length) {
      if (usable(item)) return item;
      continue;
    }
    const leaf = firstLeaf(item.children, usable);
    if (leaf) return leaf;
  }
  return undefined;
}

/** Names from the top of the tree down to the item called `name`; empty when absent. */
export function findMenuChain(tree: readonly MenuItem[], name: string): string[] {
  for (const item of tree) {
    if (item.name === name) return [item.name];
    const below = findMenuChain(item.children ?? [], name);
    if (below.length) return [item.name, ...below];
  }
  return [];
}

/** The title of the item called `name`, found at any level; undefined when absent. */
export function menuTitle(menu: readonly MenuItem[], name: string): string | undefined {
  for (const item of menu) {
    if (item.name === name) return item.title;
    const below = menuTitle(item.children ?? [], name);
    if (below !== undefined) return below;
  }
  return undefined;
}

/** Breadth-first search of a route name through every level of a menu. */
export function menuHasName(menu: readonly { name: string; children?: unknown[] }[], name: string) {
  const queue = [...menu] as { name: string; children?: unknown[] }[];
  while (queue.length) {
    const item = queue.shift()!;
    if (item.name === name) return true;
    if (Array.isArray(item.children)) {
      queue.push(...(item.children as { name: string; children?: unknown[] }[]));
    }
  }
  return false;
}

const EXTERNAL_LINK =
  /^(?:https?|ftp):\/\/(?:localhost|(?:\d{1,3}\.){3}\d{1,3}|(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z]{2,})(?::\d{1,5})?(?:[/?#]\S*)?$/i;

/** An absolute web address (http, https or ftp) that the menu opens in a new window. */
export function isExternalLink(path?: string): boolean {
  return Boolean(path && EXTERNAL_LINK.test(path));
}
