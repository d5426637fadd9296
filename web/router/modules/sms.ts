// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

const SMS: RouteRecordRaw = {
  path: '/sms',
  name: 'Sms',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'SmsSend' },
  meta: { requiresAuth: true, icon: 'icon-message', order: 0 },
  children: [
    {
      path: 'send',
      name: 'SmsSend',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'record',
      name: 'SmsRecord',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
    {
      path: 'detail',
      name: 'SmsDetailRecord',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
  ],
};

export default SMS;
