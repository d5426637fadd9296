import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

const SETTING: RouteRecordRaw = {
  path: '/setting',
  name: 'SettingLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'Setting' },
  meta: { requiresAuth: true, icon: 'icon-setting', order: 0 },
  children: [
    {
      path: '',
      name: 'Setting',
      component: () => import('@/setting/SettingPage.vue'),
      meta: { requiresAuth: true, permission: 'setting:index' },
    },
  ],
};

export default SETTING;
