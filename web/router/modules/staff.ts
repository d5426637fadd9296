// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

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
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
  ],
};

export default STAFF;
