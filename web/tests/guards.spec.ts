import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { mount } from '@vue/test-utils';
import { defineComponent } from 'vue';
import { createMemoryHistory, createRouter, type RouteRecordRaw, type Router } from 'vue-router';
import type { MenuItem } from '@/api/menu';

vi.mock('@/api/auth', () => ({
  getUserInfo: vi.fn(),
  getPermissionKeys: vi.fn(),
  logout: vi.fn(),
}));
vi.mock('@/api/menu', () => ({ getMenuList: vi.fn() }));
// The progress bar finishes on a timer that would outlive the test's document.
vi.mock('nprogress', () => ({ default: { start: vi.fn(), done: vi.fn(), configure: vi.fn() } }));

const auth = await import('@/api/auth');
const menuApi = await import('@/api/menu');
const { routes } = await import('@/router/routes');
const { createRouteGuard } = await import('@/router/guard');
const { listenerRouteChange, removeRouteListener } = await import('@/router/routeListener');
const { useUserStore } = await import('@/store/user');
const { useAppStore } = await import('@/store/app');

const ok = <T>(data: T) => Promise.resolve(data);

const menu: MenuItem[] = [
  { name: '首页', title: '首页', children: [{ name: 'Dashboard', title: '首页' }] },
  { name: 'OrderLayout', title: '订单', children: [{ name: 'Order', title: '订单' }] },
  { name: 'SettingLayout', title: '设置', children: [{ name: 'Setting', title: '门店设置' }] },
];

// The real route table with every screen replaced by a stub: the guards are under test here,
// not the screens (whose first compilation would make these tests slow and load-sensitive).
const Stub = defineComponent({ render: () => null });
const stubbed = (records: readonly RouteRecordRaw[]): RouteRecordRaw[] =>
  records.map(
    (record) =>
      ({
        ...record,
        ...('component' in record && record.component ? { component: Stub } : {}),
        ...(record.children ? { children: stubbed(record.children) } : {}),
      }) as RouteRecordRaw,
  );

function makeRouter(): Router {
  const router = createRouter({ history: createMemoryHistory(), routes: stubbed(routes) });
  createRouteGuard(router);
  return router;
}

function signIn(permissions: string[] = ['*']) {
  localStorage.setItem('token', 'tok');
  vi.mocked(auth.getUserInfo).mockImplementation(() =>
    ok({ id: 1, name: '店长', role: 'admin', store: { id: 1, name: '一号店' } }),
  );
  vi.mocked(auth.getPermissionKeys).mockImplementation(() => ok(permissions));
}

beforeEach(() => {
  setActivePinia(createPinia());
  localStorage.clear();
  removeRouteListener();
  vi.mocked(auth.getUserInfo).mockReset();
  vi.mocked(auth.getPermissionKeys).mockReset();
  vi.mocked(auth.logout)
    .mockReset()
    .mockImplementation(() => ok(undefined));
  vi.mocked(menuApi.getMenuList)
    .mockReset()
    .mockImplementation(() => ok(menu));
});

describe('login guard', () => {
  it('sends a signed-out user to login, remembering the target and its query', async () => {
    const router = makeRouter();
    await router.push('/order?status=2&page=3');
    expect(router.currentRoute.value.name).toBe('login');
    expect(router.currentRoute.value.query).toEqual({ redirect: 'Order', status: '2', page: '3' });
    const keys = Object.keys(router.currentRoute.value.query);
    expect(keys[0]).toBe('redirect');
  });

  it('adds no redirect when the target is the not-found page', async () => {
    const router = makeRouter();
    await router.push('/no/such/page?x=1');
    expect(router.currentRoute.value.name).toBe('login');
    expect(router.currentRoute.value.query).toEqual({ x: '1' });
  });

  it('lets a signed-out user open the login screen', async () => {
    const router = makeRouter();
    await router.push('/login');
    expect(router.currentRoute.value.name).toBe('login');
    expect(auth.getUserInfo).not.toHaveBeenCalled();
  });

  it('restores the session once, then uses the loaded user', async () => {
    signIn();
    const router = makeRouter();
    await router.push('/order');
    await router.push('/setting');
    expect(router.currentRoute.value.name).toBe('Setting');
    expect(auth.getUserInfo).toHaveBeenCalledTimes(1);
    expect(menuApi.getMenuList).toHaveBeenCalledTimes(1);
    expect(useUserStore().permissions).toEqual(['*']);
  });

  it('logs out and shows login with the target when the restore fails', async () => {
    localStorage.setItem('token', 'stale');
    vi.mocked(auth.getUserInfo).mockRejectedValue(new Error('登录已过期'));
    const router = makeRouter();
    await router.push('/order?tab=1');
    expect(auth.logout).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem('token')).toBeNull();
    expect(router.currentRoute.value.name).toBe('login');
    expect(router.currentRoute.value.query).toEqual({ redirect: 'Order', tab: '1' });
  });

  it('leaves the account without permissions when the key request fails', async () => {
    signIn();
    vi.mocked(auth.getPermissionKeys).mockRejectedValue(new Error('boom'));
    const router = makeRouter();
    await router.push('/setting');
    expect(useUserStore().permissions).toEqual([]);
    expect(router.currentRoute.value.name).toBe('notFound');
  });
});

describe('permission guard', () => {
  it('opens a route listed in the server menu', async () => {
    signIn();
    const router = makeRouter();
    await router.push('/order');
    expect(router.currentRoute.value.name).toBe('Order');
  });

  it('sends a route missing from the server menu to not-found, keeping the address', async () => {
    signIn();
    const router = makeRouter();
    await router.push('/member?id=3');
    expect(router.currentRoute.value.name).toBe('notFound');
    expect(router.currentRoute.value.fullPath).toBe('/member?id=3');
  });

  it('sends a listed route the user may not open to not-found', async () => {
    signIn(['member:list']);
    const router = makeRouter();
    await router.push('/setting');
    expect(router.currentRoute.value.name).toBe('notFound');
  });

  it.each([
    { path: '/notification', permissions: [] as string[], name: 'Notification' },
    { path: '/stat/my-performance', permissions: ['stats:my-performance'], name: 'MyPerformance' },
    { path: '/stat/my-performance', permissions: [] as string[], name: 'notFound' },
  ])('white list: $path with $permissions -> $name', async ({ path, permissions, name }) => {
    signIn(permissions);
    const router = makeRouter();
    await router.push(path);
    expect(router.currentRoute.value.name).toBe(name);
  });

  it('with an empty menu every route outside the white list is not found', async () => {
    signIn();
    vi.mocked(menuApi.getMenuList).mockImplementation(() => ok([]));
    const router = makeRouter();
    await router.push('/dashboard');
    expect(router.currentRoute.value.name).toBe('notFound');
  });

  it('reloads a page in place through /redirect/:path', async () => {
    signIn();
    const router = makeRouter();
    await router.push('/order');
    await router.push({ name: 'Redirect', params: { path: 'setting' }, query: { tab: 'store' } });
    expect(router.currentRoute.value.name).toBe('Redirect');
    const { default: RedirectPage } = await import('@/layout/RedirectPage.vue');
    mount(RedirectPage, { global: { plugins: [router] } });
    await vi.waitFor(() => expect(router.currentRoute.value.name).toBe('Setting'));
    expect(router.currentRoute.value.query).toEqual({ tab: 'store' });
  });

  it('keeps the old menu when fetching it fails', async () => {
    signIn();
    const router = makeRouter();
    await router.push('/order');
    vi.mocked(menuApi.getMenuList).mockRejectedValue(new Error('x'));
    await useAppStore().fetchServerMenuConfig();
    expect(useAppStore().serverMenu).toHaveLength(3);
  });
});

describe('route-change broadcast', () => {
  it('publishes every target first, also those the guards turn away', async () => {
    const seen: string[] = [];
    listenerRouteChange((route) => seen.push(String(route.name)), false);
    const router = makeRouter();
    await router.push('/order');
    expect(seen).toEqual(['Order', 'login']);
  });

  it('gives a late subscriber the latest route at once unless it declines', async () => {
    signIn();
    const router = makeRouter();
    await router.push('/order');
    const now = vi.fn();
    const later = vi.fn();
    listenerRouteChange(now);
    listenerRouteChange(later, false);
    expect(now).toHaveBeenCalledWith(expect.objectContaining({ name: 'Order' }));
    expect(later).not.toHaveBeenCalled();
    await router.push('/setting');
    expect(later).toHaveBeenCalledWith(expect.objectContaining({ name: 'Setting' }));
  });

  it('loses every subscriber on logout', async () => {
    signIn();
    const router = makeRouter();
    await router.push('/order');
    const handler = vi.fn();
    listenerRouteChange(handler, false);
    useUserStore().logoutCallBack();
    expect(useAppStore().serverMenu).toEqual([]);
    expect(localStorage.getItem('token')).toBeNull();
    await router.push('/login');
    expect(handler).not.toHaveBeenCalled();
  });
});
