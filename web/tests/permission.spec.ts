import { describe, expect, it } from 'vitest';
import type { RouteMeta } from 'vue-router';
import type { PermissionKey } from '@/api/permissions';
import { canAccess, hasPermission } from '@/router/permission';

const cashier = { role: 'cashier', permissions: ['member:list'], is_brand_admin: 0 };
const brandAdmin = { role: 'admin', permissions: ['*'], is_brand_admin: 1 };

describe('accessRouter', () => {
  it.each<[string, Partial<RouteMeta> | undefined, typeof cashier, boolean]>([
    ['no meta', undefined, cashier, true],
    [
      'not requiring login, whatever else',
      { permission: 'order:refund', brandOnly: true },
      cashier,
      true,
    ],
    ['plain signed-in route', { requiresAuth: true }, cashier, true],
    ['brand-only for a store user', { requiresAuth: true, brandOnly: true }, cashier, false],
    ['brand-only for a brand admin', { requiresAuth: true, brandOnly: true }, brandAdmin, true],
    ['role listed', { requiresAuth: true, roles: ['cashier'] }, cashier, true],
    ['role not listed', { requiresAuth: true, roles: ['admin'] }, cashier, false],
    ['roles holding *', { requiresAuth: true, roles: ['*'] }, cashier, true],
    ['permission held', { requiresAuth: true, permission: 'member:list' }, cashier, true],
    ['permission missing', { requiresAuth: true, permission: 'order:refund' }, cashier, false],
    ['permission through *', { requiresAuth: true, permission: 'order:refund' }, brandAdmin, true],
  ])('%s', (_name, meta, user, expected) => {
    expect(canAccess({ meta }, user)).toBe(expected);
  });
});

describe('hasPerm', () => {
  it.each<[string[], PermissionKey | null | undefined, boolean]>([
    [[], null, true],
    [[], undefined, true],
    [[], 'order:refund', false],
    [['order:refund'], 'order:refund', true],
    [['order:detail'], 'order:refund', false],
    [['*'], 'order:refund', true],
  ])('%j holding %s -> %s', (permissions, key, expected) => {
    expect(hasPermission(permissions, key)).toBe(expected);
  });
});
