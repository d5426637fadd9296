/**
 * The permission keys of the store server's catalogue, in its order. A key written anywhere
 * in the interface (`v-perm`, `hasPerm`, a route's `meta.permission`, a settings tab) has the
 * type `PermissionKey`, so a misspelt key fails the type check; `tests/permissionKeys.spec.ts`
 * keeps this list equal to the server's.
 */
export const PERMISSION_KEYS = [
  'trade:order',
  'trade:quick',
  'trade:open-card',
  'trade:usecard',
  'member:list',
  'member:detail',
  'member:phone',
  'member:integral-add',
  'member:integral-deduct',
  'member:integral-revoke',
  'card:form',
  'order:detail',
  'order:refund',
  'product:form',
  'product:category',
  'stock:query',
  'stock:in',
  'stock:out',
  'marketing:arrival',
  'marketing:coupon',
  'marketing:group',
  'marketing:integral',
  'marketing:birthday',
  'marketing:invite',
  'wemall:order',
  'wemall:card',
  'wemall:setting',
  'wemall:bulletin',
  'staff:form',
  'staff:job',
  'stats:member',
  'stats:profit',
  'stats:my-performance',
  'appointment:form',
  'appointment:config',
  'setting:index',
  'setting:printer',
  'setting:sms',
  'setting:commission',
  'brand:branch',
  'mine:money',
  'mine:cashout',
] as const;

export type PermissionKey = (typeof PERMISSION_KEYS)[number];

/** What an account may hold: a key, or "*" for every key. */
export type PermissionGrant = PermissionKey | '*';
