import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

const MEMBER_CARD: RouteRecordRaw = {
  path: '/member-card',
  name: 'MemberCardLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'MemberCard' },
  meta: { requiresAuth: true },
  children: [
    {
      path: '/member-card',
      name: 'MemberCard',
      component: () => import('@/member-card/MemberCardPage.vue'),
      meta: { requiresAuth: true },
    },
  ],
};

export default MEMBER_CARD;
