import type { LocationQueryRaw, RouteLocationNormalized, Router } from 'vue-router';
import NProgress from 'nprogress';
import { isLoggedIn } from '@/api/token';
import { useUserStore } from '@/store/user';
import { LOGIN_ROUTE_NAME, NOT_FOUND_ROUTE_NAME } from '../constants';
import { runSignedInTasks } from './signedInTasks';

/** Query for the login screen: where to go afterwards, then the target's own parameters. */
export function loginQuery(to: RouteLocationNormalized): LocationQueryRaw {
  const redirect =
    to.name && to.name !== NOT_FOUND_ROUTE_NAME ? { redirect: String(to.name) } : undefined;
  return { ...redirect, ...to.query };
}

export function setupLoginGuard(router: Router): void {
  router.beforeEach(async (to) => {
    NProgress.start();
    if (!isLoggedIn()) {
      if (to.name === LOGIN_ROUTE_NAME) return true;
      return { name: LOGIN_ROUTE_NAME, query: loginQuery(to) };
    }
    runSignedInTasks();
    const userStore = useUserStore();
    if (userStore.name) return true;
    try {
      await userStore.info();
      return true;
    } catch {
      await userStore.logout();
      return { name: LOGIN_ROUTE_NAME, query: loginQuery(to) };
    }
  });
}
