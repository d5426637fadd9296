import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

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
      component: () => import('@/member/MemberPage.vue'),
      meta: { requiresAuth: true, permission: 'member:list' },
    },
  ],
};

export default MEMBER;
