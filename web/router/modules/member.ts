// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

const MEMBER: RouteRecordRaw = {
  path: '/member',
  name: 'MemberLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'Member' },
  meta: { requiresAuth: true },
  children: [
    {
      path: '/member',
      name: 'Member',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'member:list' },
    },
  ],
};

export default MEMBER;
