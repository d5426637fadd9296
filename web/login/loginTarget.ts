import type { LocationQuery, RouteLocationRaw } from 'vue-router';
import type { MenuItem } from '@/api/menu';
import { firstLeaf, isExternalLink } from '@/router/menuTree';
import { DEFAULT_ROUTE_NAME } from '@/router/constants';

/**
 * Where a successful login lands: the route named by `redirect`, else the first leaf of the
 * menu tree (depth-first, menu order), else the dashboard. Every other query parameter is
 * passed on.
 */
export function chooseLoginTarget(
  query: LocationQuery,
  menuTree: readonly MenuItem[],
  routeExists: (name: string) => boolean,
): RouteLocationRaw {
  const { redirect, ...rest } = query;
  const redirectName = Array.isArray(redirect) ? redirect[0] : redirect;
  if (redirectName && routeExists(redirectName)) return { name: redirectName, query: rest };
  const leaf = firstLeaf(menuTree, (item) => !isExternalLink(item.path) && routeExists(item.name));
  return { name: leaf?.name ?? DEFAULT_ROUTE_NAME, query: rest };
}

/** After registering: `redirect` when present, otherwise the dashboard. */
export function chooseRegisterTarget(
  query: LocationQuery,
  routeExists: (name: string) => boolean,
): RouteLocationRaw {
  const { redirect, ...rest } = query;
  const redirectName = Array.isArray(redirect) ? redirect[0] : redirect;
  const name = redirectName && routeExists(redirectName) ? redirectName : DEFAULT_ROUTE_NAME;
  return { name, query: rest };
}
