import type { RouteLocationNormalized } from 'vue-router';

/**
 * The route-change broadcast: the guard publishes every navigation target here before it
 * runs, and the latest one is kept so that late subscribers can start from it.
 */
export const ROUTE_CHANGE = 'ROUTE_CHANGE';

type Handler = (route: RouteLocationNormalized) => void;

const handlers = new Set<Handler>();
let latest: RouteLocationNormalized | undefined;

export function setRouteEmitter(to: RouteLocationNormalized): void {
  latest = to;
  for (const handler of [...handlers]) handler(to);
}

/** Subscribes; returns the unsubscribe function. With `immediate` the latest route comes at once. */
export function listenerRouteChange(handler: Handler, immediate = true): () => void {
  handlers.add(handler);
  if (immediate && latest) handler(latest);
  return () => handlers.delete(handler);
}

export function removeRouteListener(): void {
  handlers.clear();
}
