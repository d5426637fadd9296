// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

const STAT: RouteRecordRaw = {
  path: '/stat',
  name: 'StatLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'MemberStats' },
  meta: { requiresAuth: true },
  children: [
    {
      path: 'member-stats',
      name: 'MemberStats',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'income-stats',
      name: 'IncomeStats',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'commission-stats',
      name: 'CommissionStats',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'profit-stats',
      name: 'ProfitStats',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'stats:profit' },
    },
    {
      path: 'card-stats',
      name: 'CardStats',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'use-card-stats',
      name: 'UseCardStats',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'integral-stats',
      name: 'IntegralStats',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'integral-rank',
      name: 'IntegralRank',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'balance-stats',
      name: 'BalanceStats',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'stats:member' },
    },
    {
      path: 'my-performance',
      name: 'MyPerformance',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'stats:my-performance' },
    },
  ],
};

export default STAT;
