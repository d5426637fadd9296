// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

const NOTIFICATION: RouteRecordRaw = {
  path: '/notification',
  name: 'NotificationLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'Notification' },
  meta: { requiresAuth: true },
  children: [
    {
      path: '/notification',
      name: 'Notification',
      component: NOT_AVAILABLE,
      // Not in the server menu: the placeholder takes its name from here.
      meta: { requiresAuth: true, title: '通知中心' },
    },
  ],
};

export default NOTIFICATION;
