// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

const DASHBOARD: RouteRecordRaw = {
  path: '/dashboard',
  name: '首页',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'Dashboard' },
  meta: { requiresAuth: true },
  children: [
    {
      path: '/dashboard',
      name: 'Dashboard',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
  ],
};

export default DASHBOARD;
