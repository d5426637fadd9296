// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

const WEMALL: RouteRecordRaw = {
  path: '/wemall',
  name: 'WeMallLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'WeMallBanner' },
  meta: { requiresAuth: true },
  children: [
    {
      path: 'banner',
      name: 'WeMallBanner',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'order',
      name: 'WeMallOrder',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'wemall:order' },
    },
    {
      path: 'seckill',
      name: 'WeMallSeckill',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'card',
      name: 'WeMallCard',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'wemall:card' },
    },
    {
      path: 'setting',
      name: 'WeMallSetting',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'wemall:setting' },
    },
    {
      path: 'bulletin',
      name: 'WeMallBulletin',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true, permission: 'wemall:bulletin' },
    },
  ],
};

export default WEMALL;
