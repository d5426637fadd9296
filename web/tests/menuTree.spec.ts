import { describe, expect, it } from 'vitest';
import type { MenuItem } from '@/api/menu';
import {
  buildMenuTree,
  findMenuChain,
  firstLeaf,
  isExternalLink,
  menuHasName,
  menuTitle,
} from '@/router/menuTree';
import { canAccess } from '@/router/permission';

const item = (name: string, meta: MenuItem['meta'] = {}, children?: MenuItem[]): MenuItem => ({
  name,
  title: name,
  meta,
  children,
});

const names = (tree: MenuItem[]): unknown[] =>
  tree.map((node) => (node.children?.length ? { [node.name]: names(node.children) } : node.name));

const everyone = () => true;

describe('buildMenuTree', () => {
  it('sorts every level by meta.order, missing counting as 0', () => {
    const tree = buildMenuTree(
      [
        item('C', { order: 2 }),
        item('A', { order: -1 }, [item('A2', { order: 5 }), item('A1'), item('A0', { order: -3 })]),
        item('B'),
      ],
      everyone,
    );
    expect(names(tree)).toEqual([{ A: ['A0', 'A1', 'A2'] }, 'B', 'C']);
  });

  it('drops items the user may not open, at any depth', () => {
    const user = { permissions: ['member:list'], role: 'cashier', is_brand_admin: 0 };
    const tree = buildMenuTree(
      [
        item('Member', { requiresAuth: true, permission: 'member:list' }),
        item('Order', { requiresAuth: true, permission: 'order:detail' }),
        item('Branch', { requiresAuth: true, brandOnly: true }),
        item('Stat', { requiresAuth: true }, [
          item('ProfitStats', { requiresAuth: true, permission: 'stats:profit' }),
          item('MemberStats', { requiresAuth: true }),
        ]),
      ],
      (node) => canAccess(node, user),
    );
    expect(names(tree)).toEqual(['Member', { Stat: ['MemberStats'] }]);
  });

  it('keeps items without children (missing or empty) as leaves', () => {
    const tree = buildMenuTree([item('A'), item('B', {}, [])], everyone);
    expect(tree.map((node) => [node.name, node.children])).toEqual([
      ['A', []],
      ['B', []],
    ]);
  });

  it('shows an item with hideChildrenInMenu as a leaf', () => {
    const tree = buildMenuTree(
      [item('MemberLayout', { hideChildrenInMenu: true }, [item('Member')])],
      everyone,
    );
    expect(tree[0].children).toEqual([]);
  });

  it('removes children that set hideInMenu', () => {
    const tree = buildMenuTree(
      [item('Stock', {}, [item('StockQuery'), item('StockDetail', { hideInMenu: true })])],
      everyone,
    );
    expect(names(tree)).toEqual([{ Stock: ['StockQuery'] }]);
  });

  describe('a parent whose children are all filtered out', () => {
    const denied = (node: MenuItem) => !node.name.startsWith('x');
    const parent = (hideInMenu: boolean | undefined) =>
      item('P', hideInMenu === undefined ? {} : { hideInMenu }, [item('x1'), item('x2')]);

    it.each([
      { depth: 0, hideInMenu: undefined, kept: false },
      { depth: 0, hideInMenu: true, kept: false },
      { depth: 0, hideInMenu: false, kept: true },
      { depth: 1, hideInMenu: undefined, kept: false },
      { depth: 1, hideInMenu: false, kept: true },
      { depth: 2, hideInMenu: undefined, kept: true },
    ])('at depth $depth with hideInMenu $hideInMenu kept: $kept', ({ depth, hideInMenu, kept }) => {
      let menu: MenuItem[] = [parent(hideInMenu)];
      for (let d = 0; d < depth; d += 1) menu = [item(`L${d}`, { hideInMenu: false }, menu)];
      const tree = buildMenuTree(menu, denied);
      expect(findMenuChain(tree, 'P').length > 0).toBe(kept);
    });
  });

  it('does not change the server menu it was given', () => {
    const menu = [
      item('B', { order: 2 }),
      item('A', { order: 1 }, [item('A1', { hideInMenu: true })]),
    ];
    const copy = JSON.parse(JSON.stringify(menu));
    buildMenuTree(menu, everyone);
    expect(menu).toEqual(copy);
  });
});

describe('menu look-ups', () => {
  const tree = [item('A', {}, [item('A1', {}, [item('A1x')]), item('A2')]), item('B')];

  it('finds the chain of names down to an item', () => {
    expect(findMenuChain(tree, 'A1x')).toEqual(['A', 'A1', 'A1x']);
    expect(findMenuChain(tree, 'B')).toEqual(['B']);
    expect(findMenuChain(tree, 'Z')).toEqual([]);
  });

  it('takes the first leaf depth-first', () => {
    expect(firstLeaf(tree)?.name).toBe('A1x');
    expect(firstLeaf(tree, (node) => node.name !== 'A1x')?.name).toBe('A2');
    expect(firstLeaf([])).toBeUndefined();
  });

  it('finds the title of an item at any level', () => {
    const titled = [
      { name: 'Dashboard', title: '首页' },
      { name: 'Stock', title: '库存管理', children: [{ name: 'StockQuery', title: '库存查询' }] },
    ];
    expect(menuTitle(titled, 'Dashboard')).toBe('首页');
    expect(menuTitle(titled, 'StockQuery')).toBe('库存查询');
    expect(menuTitle(titled, 'Notification')).toBeUndefined();
  });

  it('searches a name through every level', () => {
    expect(menuHasName(tree, 'A1x')).toBe(true);
    expect(menuHasName(tree, 'nope')).toBe(false);
  });
});

describe('isExternalLink', () => {
  it.each([
    ['https://example.com', true],
    ['http://shop.example.com:8080/a/b?c=1', true],
    ['ftp://files.example.org/x', true],
    ['http://192.168.1.2/path', true],
    ['http://localhost:3000', true],
    ['/member', false],
    ['member', false],
    ['mailto:a@b.c', false],
    ['javascript:alert(1)', false],
    ['https://', false],
    ['', false],
    [undefined, false],
  ])('%s -> %s', (path, expected) => {
    expect(isExternalLink(path)).toBe(expected);
  });
});
