// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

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
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'stock:query' },
    },
    {
      path: 'inbound',
      name: 'StockInbound',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'stock:in' },
    },
    {
      path: 'outbound',
      name: 'StockOutbound',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'stock:out' },
    },
    {
      path: 'detail',
      name: 'StockDetail',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
  ],
};

export default STOCK;
