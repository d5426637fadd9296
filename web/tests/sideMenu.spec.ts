import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent } from 'vue';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import SideMenu from '@/layout/SideMenu';
import { setRouteEmitter, removeRouteListener } from '@/router/routeListener';
import { useAppStore } from '@/store/app';
import { useUserStore } from '@/store/user';

// The UI kit's menu watches the screen size.
window.matchMedia = ((query: string) => ({
  matches: false,
  media: query,
  addEventListener: vi.fn(),
  removeEventListener: vi.fn(),
  addListener: vi.fn(),
  removeListener: vi.fn(),
})) as unknown as typeof window.matchMedia;

const Page = defineComponent({ render: () => null });
const auth = { requiresAuth: true };

function makeRouter(): Router {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/dashboard', name: 'Dashboard', component: Page, meta: auth },
      { path: '/member', name: 'Member', component: Page, meta: auth },
      { path: '/sms/record', name: 'SmsRecord', component: Page, meta: auth },
      {
        path: '/sms/detail',
        name: 'SmsDetailRecord',
        component: Page,
        meta: { ...auth, hideInMenu: true, activeMenu: 'SmsRecord' },
      },
    ],
  });
  router.beforeEach((to) => setRouteEmitter(to));
  return router;
}

let pinia: Pinia;
let wrapper: VueWrapper | undefined;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  removeRouteListener();
  useUserStore().permissions = ['*'];
  useAppStore().serverMenu = [
    { name: '首页', title: '首页', meta: { order: 1 } },
    { name: 'Member', title: '会员管理', meta: { order: 2 } },
    { name: 'Help', title: '帮助中心', path: 'https://help.example.com/start', meta: { order: 3 } },
    {
      name: 'Sms',
      title: '短信营销',
      meta: { order: 4 },
      children: [
        { name: 'SmsRecord', title: '发送记录' },
        {
          name: 'SmsDetailRecord',
          title: '短信明细',
          meta: { hideInMenu: true, activeMenu: 'SmsRecord' },
        },
      ],
    },
  ];
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
});

async function mountMenu(router: Router) {
  wrapper = mount(SideMenu, { global: { plugins: [pinia, router] } });
  await flushPromises();
  return wrapper;
}

const item = (title: string) =>
  wrapper!.findAll('.arco-menu-item').find((node) => node.text() === title)!;

describe('side menu', () => {
  it('opens an external address in a new window without navigating', async () => {
    const router = makeRouter();
    await router.push('/member');
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await mountMenu(router);
    await item('帮助中心').trigger('click');
    await flushPromises();
    expect(open).toHaveBeenCalledWith('https://help.example.com/start', '_blank');
    expect(router.currentRoute.value.name).toBe('Member');
    expect(item('帮助中心').classes()).toContain('arco-menu-selected');
  });

  it('leads the item named 首页 to Dashboard', async () => {
    const router = makeRouter();
    await router.push('/member');
    await mountMenu(router);
    await item('首页').trigger('click');
    await flushPromises();
    expect(router.currentRoute.value.name).toBe('Dashboard');
  });

  it('hides children marked hideInMenu and highlights activeMenu for them', async () => {
    const router = makeRouter();
    await router.push('/sms/detail');
    await mountMenu(router);
    expect(wrapper!.text()).not.toContain('短信明细');
    expect(item('发送记录').classes()).toContain('arco-menu-selected');
  });

  it('marks the page once a menu that arrives later is there', async () => {
    const appStore = useAppStore();
    const menu = appStore.serverMenu;
    appStore.serverMenu = [];
    const router = makeRouter();
    await router.push('/sms/record');
    await mountMenu(router);
    expect(wrapper!.findAll('.arco-menu-item')).toHaveLength(0);
    appStore.serverMenu = menu;
    await flushPromises();
    expect(item('发送记录').classes()).toContain('arco-menu-selected');
  });

  it('follows later route changes', async () => {
    const router = makeRouter();
    await router.push('/dashboard');
    await mountMenu(router);
    expect(item('首页').classes()).not.toContain('arco-menu-selected');
    await router.push('/member');
    await flushPromises();
    expect(item('会员管理').classes()).toContain('arco-menu-selected');
  });
});
