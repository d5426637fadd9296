import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

const STAFF: RouteRecordRaw = {
  path: '/staff',
  name: 'StaffLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'Staff' },
  meta: { requiresAuth: true },
  children: [
    {
      path: '/staff',
      name: 'Staff',
      component: () => import('@/staff/StaffPage.vue'),
      meta: { requiresAuth: true },
    },
  ],
};

export default STAFF;
