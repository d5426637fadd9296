import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

const STOCK: RouteRecordRaw = {
  path: '/stock',
  name: 'Stock',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'StockQuery' },
  meta: { requiresAuth: true },
  children: [
    {
      path: 'query',
      name: 'StockQuery',
      component: () => import('@/stock/StockQueryPage.vue'),
      meta: { requiresAuth: true, permission: 'stock:query' },
    },
    {
      path: 'inbound',
      name: 'StockInbound',
      component: () => import('@/stock/StockInboundPage.vue'),
      meta: { requiresAuth: true, permission: 'stock:in' },
    },
    {
      path: 'outbound',
      name: 'StockOutbound',
      component: () => import('@/stock/StockOutboundPage.vue'),
      meta: { requiresAuth: true, permission: 'stock:out' },
    },
    {
      path: 'detail',
      name: 'StockDetail',
      component: () => import('@/stock/StockJournalPage.vue'),
      meta: { requiresAuth: true },
    },
  ],
};

export default STOCK;
