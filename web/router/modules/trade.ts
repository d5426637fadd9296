// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

const TRADE: RouteRecordRaw = {
  path: '/trade',
  name: 'TradeLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'QuickAmount' },
  meta: { requiresAuth: true },
  children: [
    {
      path: 'quick-amount',
      name: 'QuickAmount',
      component: () => import('@/trade/QuickAmountPage.vue'),
      meta: { requiresAuth: true },
    },
    {
      path: 'quick-order',
      name: 'QuickOrder',
      component: () => import('@/trade/QuickOrderPage.vue'),
      meta: { requiresAuth: true },
    },
    {
      path: 'apply-card',
      name: 'ApplyCard',
      component: () => import('@/trade/ApplyCardPage.vue'),
      meta: { requiresAuth: true },
    },
    {
      path: 'use-card',
      name: 'UseCard',
      component: () => import('@/trade/UseCardPage.vue'),
      meta: { requiresAuth: true },
    },
  ],
};

export default TRADE;
