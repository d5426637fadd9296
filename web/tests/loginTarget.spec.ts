import { describe, expect, it } from 'vitest';
import type { MenuItem } from '@/api/menu';
import { chooseLoginTarget, chooseRegisterTarget } from '@/login/loginTarget';

const known = new Set([
  'Dashboard',
  'Order',
  'Member',
  'MemberLayout',
  'QuickOrder',
  'TradeLayout',
]);
const exists = (name: string) => known.has(name);

const tree: MenuItem[] = [
  { name: 'TradeLayout', title: '收银', children: [{ name: 'QuickOrder', title: '快速开单' }] },
  { name: 'Member', title: '会员', children: [] },
];

describe('chooseLoginTarget', () => {
  it('goes to the redirect route and keeps the other query parameters', () => {
    expect(
      chooseLoginTarget({ redirect: 'Order', status: '2', q: ['a', 'b'] }, tree, exists),
    ).toEqual({
      name: 'Order',
      query: { status: '2', q: ['a', 'b'] },
    });
  });

  it('takes the first leaf depth-first without redirect', () => {
    expect(chooseLoginTarget({ x: '1' }, tree, exists)).toEqual({
      name: 'QuickOrder',
      query: { x: '1' },
    });
  });

  it('skips leaves that are external links or unknown routes', () => {
    const menu: MenuItem[] = [
      { name: 'Help', title: '帮助', path: 'https://help.example.com' },
      { name: 'Gone', title: '旧页面' },
      { name: 'Member', title: '会员' },
    ];
    expect(chooseLoginTarget({}, menu, exists)).toEqual({ name: 'Member', query: {} });
  });

  it('lands on Dashboard with no menu entries at all', () => {
    expect(chooseLoginTarget({}, [], exists)).toEqual({ name: 'Dashboard', query: {} });
  });

  it('ignores a redirect naming no route', () => {
    expect(chooseLoginTarget({ redirect: 'Nope' }, [], exists)).toEqual({
      name: 'Dashboard',
      query: {},
    });
  });
});

describe('chooseRegisterTarget', () => {
  it.each([
    [
      { redirect: 'Order', a: '1' },
      { name: 'Order', query: { a: '1' } },
    ],
    [{ a: '1' }, { name: 'Dashboard', query: { a: '1' } }],
  ])('%j -> %j', (query, expected) => {
    expect(chooseRegisterTarget(query, exists)).toEqual(expected);
  });
});
