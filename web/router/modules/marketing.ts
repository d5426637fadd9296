// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

const MARKETING: RouteRecordRaw = {
  path: '/marketing',
  name: 'MarketingLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'ArrivalGift' },
  meta: { requiresAuth: true },
  children: [
    {
      path: 'arrival-gift',
      name: 'ArrivalGift',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'marketing:arrival' },
    },
    {
      path: 'coupon',
      name: 'Coupon',
      component: () => import('@/marketing/CouponPage.vue'),
      meta: { requiresAuth: true, permission: 'marketing:coupon' },
    },
    {
      path: 'group',
      name: 'GroupBuy',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'marketing:group' },
    },
    {
      path: 'integral',
      name: 'IntegralSetting',
      component: () => import('@/marketing/IntegralSetting.vue'),
      meta: { requiresAuth: true, permission: 'marketing:integral' },
    },
    {
      path: 'birthday',
      name: 'BirthdayNotice',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'marketing:birthday' },
    },
    {
      path: 'birthday-gift',
      name: 'BirthdayGift',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'marketing:birthday' },
    },
    {
      path: 'invite-gift',
      name: 'InviteGift',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'marketing:invite' },
    },
  ],
};

export default MARKETING;
