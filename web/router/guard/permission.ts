import type { Router } from 'vue-router';
import NProgress from 'nprogress';
import { useAppStore } from '@/store/app';
import { NOT_FOUND_ROUTE_NAME, WHITE_LIST } from '../constants';
import { menuHasName } from '../menuTree';
import { usePermission } from '../permission';

export function setupPermissionGuard(router: Router): void {
  router.beforeEach(async (to) => {
    const appStore = useAppStore();
    const { accessRouter } = usePermission();
    const allowed = accessRouter(to);
    const name = String(to.name ?? '');
    const whiteListed = WHITE_LIST.some((item) => item.name === name);
    if (!appStore.appAsyncMenus.length && !whiteListed) {
      await appStore.fetchServerMenuConfig();
    }
    const known = menuHasName([...appStore.appAsyncMenus, ...WHITE_LIST], name);
    NProgress.done();
    if (known && allowed) return true;
    // The not-found page keeps the address that was asked for.
    return {
      name: NOT_FOUND_ROUTE_NAME,
      params: { pathMatch: to.path.split('/').slice(1) },
      query: to.query,
      hash: to.hash,
    };
  });
}
