import type { Router } from 'vue-router';
import { setRouteEmitter } from '../routeListener';

export function setupBroadcastGuard(router: Router): void {
  router.beforeEach((to) => {
    setRouteEmitter(to);
  });
}
