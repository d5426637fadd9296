import type { RouteMeta } from 'vue-router';
import type { PermissionKey } from '@/api/permissions';
import { useUserStore } from '@/store/user';

/** What the permission checks read of the signed-in account. */
export interface AccessSubject {
  role?: string;
  permissions: string[];
  is_brand_admin?: unknown;
}

/** Anything with route meta: a route record, a route location or a server menu item. */
export interface MetaCarrier {
  meta?: Partial<RouteMeta>;
}

/** Whether `permissions` (as the server sent them) hold `key`; no key is always allowed. */
export function hasPermission(permissions: readonly string[], key?: PermissionKey | null): boolean {
  if (!key) return true;
  return permissions.includes('*') || permissions.includes(key);
}

export function canAccess(route: MetaCarrier, user: AccessSubject): boolean {
  const meta = route.meta ?? {};
  if (!meta.requiresAuth) return true;
  if (meta.brandOnly && !user.is_brand_admin) return false;
  if (meta.roles && !meta.roles.includes('*') && !meta.roles.includes(user.role ?? '')) {
    return false;
  }
  if (meta.permission && !hasPermission(user.permissions, meta.permission)) return false;
  return true;
}

/** `accessRouter` and `hasPerm` over the user store. */
export function usePermission() {
  const userStore = useUserStore();
  return {
    accessRouter: (route: MetaCarrier) => canAccess(route, userStore),
    hasPerm: (key?: PermissionKey | null) => hasPermission(userStore.permissions, key),
  };
}
