import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';

vi.mock('@/api/auth', () => ({
  login: vi.fn(),
  logout: vi.fn(),
  getUserInfo: vi.fn(),
  getPermissionKeys: vi.fn(),
}));
vi.mock('@/api/menu', () => ({ getMenuList: vi.fn() }));

const auth = await import('@/api/auth');
const { useUserStore } = await import('@/store/user');
const { useAppStore } = await import('@/store/app');
const { listenerRouteChange, setRouteEmitter } = await import('@/router/routeListener');

const ok = <T>(data: T) => Promise.resolve(data);

beforeEach(() => {
  setActivePinia(createPinia());
  localStorage.clear();
  vi.mocked(auth.login).mockReset();
  vi.mocked(auth.logout).mockReset();
  vi.mocked(auth.getUserInfo).mockReset();
  vi.mocked(auth.getPermissionKeys).mockReset();
});

describe('user store', () => {
  it('stores the token of a successful login', async () => {
    vi.mocked(auth.login).mockImplementation(() => ok('new-token'));
    await useUserStore().login({ mobile: '13800000000', password: 'x' });
    expect(localStorage.getItem('token')).toBe('new-token');
  });

  it('clears any token when the login fails, and rethrows', async () => {
    localStorage.setItem('token', 'old');
    vi.mocked(auth.login).mockRejectedValue(new Error('密码错误'));
    await expect(useUserStore().login({ mobile: 'm', password: 'p' })).rejects.toThrow('密码错误');
    expect(localStorage.getItem('token')).toBeNull();
  });

  it('loads the user and the permission keys', async () => {
    vi.mocked(auth.getUserInfo).mockImplementation(() =>
      ok({ id: 7, name: '店长', is_brand_admin: 1, store: { id: 3, name: '三号店' } }),
    );
    vi.mocked(auth.getPermissionKeys).mockImplementation(() => ok(['member:list']));
    const user = useUserStore();
    await user.info();
    expect(user.userInfo).toMatchObject({ id: 7, name: '店长', permissions: ['member:list'] });
    expect(user.storeInfo).toEqual({ id: 3, name: '三号店' });
  });

  it('propagates a failure of the user record', async () => {
    vi.mocked(auth.getUserInfo).mockRejectedValue(new Error('登录已过期'));
    await expect(useUserStore().info()).rejects.toThrow('登录已过期');
    expect(auth.getPermissionKeys).not.toHaveBeenCalled();
  });

  it('replaces the store record instead of merging it field by field', () => {
    const user = useUserStore();
    user.setInfo({ store: { id: 1, name: '一号店', extra: true } });
    user.setInfo({ store: { id: 2, name: '二号店' } });
    expect(user.storeInfo).toEqual({ id: 2, name: '二号店' });
  });

  it('signs out locally even when the server refuses the logout', async () => {
    localStorage.setItem('token', 't');
    vi.mocked(auth.logout).mockRejectedValue(new Error('Request Error'));
    const user = useUserStore();
    user.setInfo({ name: '店长', permissions: ['*'] });
    useAppStore().serverMenu = [{ name: 'Dashboard', title: '首页' }];
    const handler = vi.fn();
    listenerRouteChange(handler, false);
    await user.logout();
    expect(user.name).toBeUndefined();
    expect(user.permissions).toEqual([]);
    expect(localStorage.getItem('token')).toBeNull();
    expect(useAppStore().serverMenu).toEqual([]);
    setRouteEmitter({ name: 'login' } as never);
    expect(handler).not.toHaveBeenCalled();
  });
});
