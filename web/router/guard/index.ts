import type { Router } from 'vue-router';
import NProgress from 'nprogress';
import { setupBroadcastGuard } from './broadcast';
import { setupLoginGuard } from './login';
import { setupPermissionGuard } from './permission';

/** Guards run in this order before every navigation. */
export function createRouteGuard(router: Router): void {
  setupBroadcastGuard(router);
  setupLoginGuard(router);
  setupPermissionGuard(router);
  router.afterEach(() => NProgress.done());
  router.onError(() => NProgress.done());
}
