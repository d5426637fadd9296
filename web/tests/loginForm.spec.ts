import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { createMemoryHistory, createRouter, RouterView, type Router } from 'vue-router';

vi.mock('@/api/auth', () => ({
  login: vi.fn(),
  logout: vi.fn(),
  getUserInfo: vi.fn(),
  getPermissionKeys: vi.fn(),
}));
vi.mock('@/api/menu', () => ({ getMenuList: vi.fn() }));

const auth = await import('@/api/auth');
const menuApi = await import('@/api/menu');
const { default: LoginForm } = await import('@/login/LoginForm.vue');

// The UI kit's grid watches the screen size.
window.matchMedia = ((query: string) => ({
  matches: false,
  media: query,
  addEventListener: vi.fn(),
  removeEventListener: vi.fn(),
  addListener: vi.fn(),
  removeListener: vi.fn(),
})) as unknown as typeof window.matchMedia;

const ok = <T>(data: T) => Promise.resolve(data);
const Page = defineComponent({ render: () => null });
// The form as the login route shows it: a successful login navigates away and unmounts it.
const App = defineComponent({ render: () => h(RouterView) });

let pinia: Pinia;
let router: Router;
let wrapper: VueWrapper | undefined;

beforeEach(async () => {
  localStorage.clear();
  pinia = createPinia();
  setActivePinia(pinia);
  router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/login', name: 'login', component: LoginForm },
      { path: '/dashboard', name: 'Dashboard', component: Page },
      { path: '/order', name: 'Order', component: Page },
    ],
  });
  vi.mocked(auth.login)
    .mockReset()
    .mockImplementation(() => ok('tok'));
  vi.mocked(auth.getUserInfo)
    .mockReset()
    .mockImplementation(() => ok({ id: 1, name: '店长' }));
  vi.mocked(auth.getPermissionKeys)
    .mockReset()
    .mockImplementation(() => ok(['*']));
  vi.mocked(menuApi.getMenuList)
    .mockReset()
    .mockImplementation(() => ok([{ name: 'Order', title: '订单' }]));
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
});

async function mountAt(path: string) {
  await router.push(path);
  wrapper = mount(App, { global: { plugins: [pinia, router] }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

const input = (placeholder: string) => wrapper!.get(`input[placeholder="${placeholder}"]`);

async function submit(mobile: string, password: string) {
  await input('请输入手机号').setValue(mobile);
  await input('请输入密码').setValue(password);
  await wrapper!.get('form').trigger('submit');
  await vi.waitFor(() => expect(auth.login).toHaveBeenCalled());
  await flushPromises();
}

describe('login form', () => {
  it('fills the form from a password left by an older build once, then drops it', async () => {
    localStorage.setItem(
      'login-config',
      JSON.stringify({ rememberPassword: true, mobile: '13800000000', password: 'old-secret' }),
    );
    await mountAt('/login');
    expect((input('请输入手机号').element as HTMLInputElement).value).toBe('13800000000');
    expect((input('请输入密码').element as HTMLInputElement).value).toBe('old-secret');
    await flushPromises();
    expect(localStorage.getItem('login-config')).not.toContain('old-secret');
    expect(JSON.parse(localStorage.getItem('login-config')!)).toEqual({
      rememberPassword: true,
      mobile: '13800000000',
    });
  });

  it('lands on the redirect route with the other query parameters and keeps the mobile only', async () => {
    await mountAt('/login?redirect=Order&status=2');
    await submit('13800000000', 'secret-1');
    expect(auth.login).toHaveBeenCalledWith({ mobile: '13800000000', password: 'secret-1' });
    await vi.waitFor(() => expect(router.currentRoute.value.name).toBe('Order'));
    expect(router.currentRoute.value.query).toEqual({ status: '2' });
    expect(localStorage.getItem('token')).toBe('tok');
    const stored = localStorage.getItem('login-config')!;
    expect(JSON.parse(stored)).toEqual({ rememberPassword: true, mobile: '13800000000' });
    expect(stored).not.toContain('secret-1');
  });

  it('forgets the mobile when "记住密码" is off', async () => {
    localStorage.setItem(
      'login-config',
      JSON.stringify({ rememberPassword: false, mobile: '139' }),
    );
    await mountAt('/login');
    await submit('13800000000', 'secret-1');
    await vi.waitFor(() => expect(router.currentRoute.value.name).toBe('Order'));
    expect(JSON.parse(localStorage.getItem('login-config')!)).toEqual({
      rememberPassword: false,
      mobile: '',
    });
  });

  it('shows the failure in the error line and stays', async () => {
    vi.mocked(auth.login).mockRejectedValue(new Error('账号或密码错误'));
    await mountAt('/login');
    await submit('13800000000', 'wrong');
    expect(wrapper!.get('[data-testid="form-error"]').text()).toBe('账号或密码错误');
    expect(router.currentRoute.value.name).toBe('login');
    expect(localStorage.getItem('token')).toBeNull();
  });
});
