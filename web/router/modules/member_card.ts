// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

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
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
  ],
};

export default MEMBER_CARD;
