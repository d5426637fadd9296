import type { Router } from 'vue-router';
import NProgress from 'nprogress';
import { useAppStore } from '@/store/app';
import { NOT_FOUND, WHITE_LIST } from '../constants';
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
    return NOT_FOUND;
  });
}
